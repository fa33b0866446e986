#pragma once

#include "engine/Lanes.h"


#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define TAVI_RESPONSE_DOT_AVX2 1
#else
 #define TAVI_RESPONSE_DOT_AVX2 0
#endif

namespace Tavi::ResponseDot
{

// The renderer's vector kernels. Dot products of reversed responses (both ears', which share
// one input history) with two neighbouring stretches of that history at once (lengths are
// multiples of 16), so each load serves several products, with several accumulators: the sums are latency-bound otherwise. And the blend
// of four responses into one. Two versions: four
// lanes (SSE2, or plain loops elsewhere) and eight lanes with fused multiply-adds for
// processors that have AVX2 (chosen at run time, see hasAvx2).

struct Pair
{
    float a, b;
};

// Two responses, each at two neighbouring stretches of history (the second one sample later).
struct Quad
{
    Pair now, next;
};

struct FourLanes
{
    static float horizontalSum (Lanes::Float4 v) noexcept
    {
        alignas (16) float lanes[4];
        v.store (lanes);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    // Two responses (an ear each) at two neighbouring stretches.
    static Quad twoTwice (const float* responseA, const float* responseB, const float* history, int length) noexcept
    {
        using Lanes::Float4;
        auto a0 = Float4::fill (0.0f), b0 = a0, c0 = a0, d0 = a0;
        for (int i = 0; i < length; i += 4)
        {
            const auto x0 = Float4::load (history + i), x1 = Float4::load (history + i + 1);
            const auto ra = Float4::load (responseA + i), rb = Float4::load (responseB + i);
            a0 = a0 + ra * x0;
            b0 = b0 + rb * x0;
            c0 = c0 + ra * x1;
            d0 = d0 + rb * x1;
        }
        return { { horizontalSum (a0), horizontalSum (b0) }, { horizontalSum (c0), horizontalSum (d0) } };
    }

    // Four responses, each at two neighbouring stretches of history: both ears' previous and
    // current responses of a cross-fade, each history load serving all four.
    struct Octet
    {
        Quad previous, current;
    };

    static Octet fourTwice (const float* previousL, const float* previousR, const float* currentL, const float* currentR,
                            const float* history, int length) noexcept
    {
        const auto p = twoTwice (previousL, previousR, history, length);
        const auto c = twoTwice (currentL, currentR, history, length);
        return { p, c };
    }

    // out = the sum of four responses with their gains (lengths are multiples of 8).
    static void blend (float* out, const float* const (&responses)[4], const float (&gains)[4], int length) noexcept
    {
        using Lanes::Float4;
        const auto g0 = Float4::fill (gains[0]), g1 = Float4::fill (gains[1]), g2 = Float4::fill (gains[2]), g3 = Float4::fill (gains[3]);
        for (int j = 0; j < length; j += 4)
            ((g0 * Float4::load (responses[0] + j) + g1 * Float4::load (responses[1] + j))
             + (g2 * Float4::load (responses[2] + j) + g3 * Float4::load (responses[3] + j))).store (out + j);
    }
};

#if TAVI_RESPONSE_DOT_AVX2

struct EightLanes
{
    // The sums of four vectors' lanes, in lanes 0 ... 3.
    __attribute__ ((target ("avx2,fma"))) static __m128 sumsOf (__m256 a, __m256 b, __m256 c, __m256 d) noexcept
    {
        const __m256 abcd = _mm256_hadd_ps (_mm256_hadd_ps (a, b), _mm256_hadd_ps (c, d));
        return _mm_add_ps (_mm256_castps256_ps128 (abcd), _mm256_extractf128_ps (abcd, 1));
    }

    // The same for eight vectors, in lanes 0 ... 7.
    __attribute__ ((target ("avx2,fma"))) static __m256 sumsOf (__m256 a, __m256 b, __m256 c, __m256 d,
                                                                __m256 e, __m256 f, __m256 g, __m256 h) noexcept
    {
        const __m256 abcd = _mm256_hadd_ps (_mm256_hadd_ps (a, b), _mm256_hadd_ps (c, d));
        const __m256 efgh = _mm256_hadd_ps (_mm256_hadd_ps (e, f), _mm256_hadd_ps (g, h));
        return _mm256_add_ps (_mm256_permute2f128_ps (abcd, efgh, 0x20), _mm256_permute2f128_ps (abcd, efgh, 0x31));
    }

    // Sixteen taps a step, eight sums: the fused multiply-adds' latency is hidden.
    __attribute__ ((target ("avx2,fma"))) static Quad twoTwice (const float* responseA, const float* responseB, const float* history, int length) noexcept
    {
        __m256 a0 = _mm256_setzero_ps(), b0 = a0, c0 = a0, d0 = a0, a1 = a0, b1 = a0, c1 = a0, d1 = a0;
        for (int i = 0; i < length; i += 16)
        {
            const __m256 x0 = _mm256_loadu_ps (history + i), x1 = _mm256_loadu_ps (history + i + 1);
            const __m256 y0 = _mm256_loadu_ps (history + i + 8), y1 = _mm256_loadu_ps (history + i + 9);
            const __m256 ra = _mm256_loadu_ps (responseA + i), rb = _mm256_loadu_ps (responseB + i);
            const __m256 sa = _mm256_loadu_ps (responseA + i + 8), sb = _mm256_loadu_ps (responseB + i + 8);
            a0 = _mm256_fmadd_ps (ra, x0, a0);
            b0 = _mm256_fmadd_ps (rb, x0, b0);
            c0 = _mm256_fmadd_ps (ra, x1, c0);
            d0 = _mm256_fmadd_ps (rb, x1, d0);
            a1 = _mm256_fmadd_ps (sa, y0, a1);
            b1 = _mm256_fmadd_ps (sb, y0, b1);
            c1 = _mm256_fmadd_ps (sa, y1, c1);
            d1 = _mm256_fmadd_ps (sb, y1, d1);
        }
        alignas (16) float sums[4];
        _mm_store_ps (sums, sumsOf (_mm256_add_ps (a0, a1), _mm256_add_ps (b0, b1), _mm256_add_ps (c0, c1), _mm256_add_ps (d0, d1)));
        return { { sums[0], sums[1] }, { sums[2], sums[3] } };
    }

    using Octet = FourLanes::Octet;

    __attribute__ ((target ("avx2,fma"))) static Octet fourTwice (const float* previousL, const float* previousR,
                                                                   const float* currentL, const float* currentR,
                                                                   const float* history, int length) noexcept
    {
        __m256 pl0 = _mm256_setzero_ps(), pr0 = pl0, cl0 = pl0, cr0 = pl0, pl1 = pl0, pr1 = pl0, cl1 = pl0, cr1 = pl0;
        for (int i = 0; i < length; i += 8)
        {
            const __m256 x0 = _mm256_loadu_ps (history + i), x1 = _mm256_loadu_ps (history + i + 1);
            const __m256 a = _mm256_loadu_ps (previousL + i), b = _mm256_loadu_ps (previousR + i);
            const __m256 c = _mm256_loadu_ps (currentL + i), d = _mm256_loadu_ps (currentR + i);
            pl0 = _mm256_fmadd_ps (a, x0, pl0);
            pr0 = _mm256_fmadd_ps (b, x0, pr0);
            cl0 = _mm256_fmadd_ps (c, x0, cl0);
            cr0 = _mm256_fmadd_ps (d, x0, cr0);
            pl1 = _mm256_fmadd_ps (a, x1, pl1);
            pr1 = _mm256_fmadd_ps (b, x1, pr1);
            cl1 = _mm256_fmadd_ps (c, x1, cl1);
            cr1 = _mm256_fmadd_ps (d, x1, cr1);
        }
        alignas (32) float sums[8];
        _mm256_store_ps (sums, sumsOf (pl0, pr0, pl1, pr1, cl0, cr0, cl1, cr1));
        return { { { sums[0], sums[1] }, { sums[2], sums[3] } }, { { sums[4], sums[5] }, { sums[6], sums[7] } } };
    }

    __attribute__ ((target ("avx2,fma"))) static void blend (float* out, const float* const (&responses)[4], const float (&gains)[4], int length) noexcept
    {
        const __m256 g0 = _mm256_set1_ps (gains[0]), g1 = _mm256_set1_ps (gains[1]), g2 = _mm256_set1_ps (gains[2]), g3 = _mm256_set1_ps (gains[3]);
        for (int j = 0; j < length; j += 8)
        {
            const __m256 a = _mm256_fmadd_ps (g1, _mm256_loadu_ps (responses[1] + j), _mm256_mul_ps (g0, _mm256_loadu_ps (responses[0] + j)));
            const __m256 b = _mm256_fmadd_ps (g3, _mm256_loadu_ps (responses[3] + j), _mm256_mul_ps (g2, _mm256_loadu_ps (responses[2] + j)));
            _mm256_storeu_ps (out + j, _mm256_add_ps (a, b));
        }
    }
};

inline bool hasAvx2() noexcept
{
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

#else

inline bool hasAvx2() noexcept { return false; }

#endif

} // namespace Tavi::ResponseDot
