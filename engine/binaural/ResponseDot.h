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

// Dot products of reversed responses with a stretch of input history (lengths are multiples
// of 16), with several accumulators: the sums are latency-bound otherwise. Two versions: four
// lanes (SSE2, or plain loops elsewhere) and eight lanes with fused multiply-adds for
// processors that have AVX2 (chosen at run time, see hasAvx2).

struct Pair
{
    float a, b;
};

struct FourLanes
{
    static float horizontalSum (Lanes::Float4 v) noexcept
    {
        alignas (16) float lanes[4];
        v.store (lanes);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    static float one (const float* response, const float* history, int length) noexcept
    {
        using Lanes::Float4;
        auto s0 = Float4::fill (0.0f), s1 = s0, s2 = s0, s3 = s0;
        for (int i = 0; i < length; i += 16)
        {
            s0 = s0 + Float4::load (response + i) * Float4::load (history + i);
            s1 = s1 + Float4::load (response + i + 4) * Float4::load (history + i + 4);
            s2 = s2 + Float4::load (response + i + 8) * Float4::load (history + i + 8);
            s3 = s3 + Float4::load (response + i + 12) * Float4::load (history + i + 12);
        }
        return horizontalSum ((s0 + s1) + (s2 + s3));
    }

    // Two responses against the same history, each history load used twice.
    static Pair two (const float* responseA, const float* responseB, const float* history, int length) noexcept
    {
        using Lanes::Float4;
        auto a0 = Float4::fill (0.0f), a1 = a0, b0 = a0, b1 = a0;
        for (int i = 0; i < length; i += 8)
        {
            const auto x0 = Float4::load (history + i), x1 = Float4::load (history + i + 4);
            a0 = a0 + Float4::load (responseA + i) * x0;
            a1 = a1 + Float4::load (responseA + i + 4) * x1;
            b0 = b0 + Float4::load (responseB + i) * x0;
            b1 = b1 + Float4::load (responseB + i + 4) * x1;
        }
        return { horizontalSum (a0 + a1), horizontalSum (b0 + b1) };
    }
};

#if TAVI_RESPONSE_DOT_AVX2

struct EightLanes
{
    __attribute__ ((target ("avx2,fma"))) static float horizontalSum (__m256 v) noexcept
    {
        const __m128 s = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        const __m128 t = _mm_add_ps (s, _mm_movehl_ps (s, s));
        return _mm_cvtss_f32 (_mm_add_ss (t, _mm_shuffle_ps (t, t, 1)));
    }

    __attribute__ ((target ("avx2,fma"))) static float one (const float* response, const float* history, int length) noexcept
    {
        __m256 s0 = _mm256_setzero_ps(), s1 = s0;
        for (int i = 0; i < length; i += 16)
        {
            s0 = _mm256_fmadd_ps (_mm256_loadu_ps (response + i), _mm256_loadu_ps (history + i), s0);
            s1 = _mm256_fmadd_ps (_mm256_loadu_ps (response + i + 8), _mm256_loadu_ps (history + i + 8), s1);
        }
        return horizontalSum (_mm256_add_ps (s0, s1));
    }

    __attribute__ ((target ("avx2,fma"))) static Pair two (const float* responseA, const float* responseB, const float* history, int length) noexcept
    {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
        for (int i = 0; i < length; i += 16)
        {
            const __m256 x0 = _mm256_loadu_ps (history + i), x1 = _mm256_loadu_ps (history + i + 8);
            a0 = _mm256_fmadd_ps (_mm256_loadu_ps (responseA + i), x0, a0);
            a1 = _mm256_fmadd_ps (_mm256_loadu_ps (responseA + i + 8), x1, a1);
            b0 = _mm256_fmadd_ps (_mm256_loadu_ps (responseB + i), x0, b0);
            b1 = _mm256_fmadd_ps (_mm256_loadu_ps (responseB + i + 8), x1, b1);
        }
        return { horizontalSum (_mm256_add_ps (a0, a1)), horizontalSum (_mm256_add_ps (b0, b1)) };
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
