// Compiled with AVX2: only the kernel below, reached only on processors that have it. Nothing
// here may be an inline function or template shared with other files (one compiled for AVX2
// could stand in for everyone's), so it uses the intrinsics alone. No fused multiply-adds:
// each lane does exactly the operations of MonoBassCrossover's double sections.

#include "engine/CrossoverKernel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace Tavi::CrossoverKernel
{

bool hasFourLanes() noexcept
{
    return __builtin_cpu_supports ("avx2");
}

void fourLanes (DoubleRun& run, int numSamples) noexcept
{
    using V = __m256d;
    const V b0 = _mm256_loadu_pd (run.b0), b1 = _mm256_loadu_pd (run.b1), b2 = _mm256_loadu_pd (run.b2);
    const V a1 = _mm256_loadu_pd (run.a1), a2 = _mm256_loadu_pd (run.a2);
    V s1[2] { _mm256_loadu_pd (run.s1[0]), _mm256_loadu_pd (run.s1[1]) };
    V s2[2] { _mm256_loadu_pd (run.s2[0]), _mm256_loadu_pd (run.s2[1]) };
    const __m128d half = _mm_set1_pd (0.5);

    for (int n = 0; n < numSamples; ++n)
    {
        // (L, R, L, R): both chains see the input.
        const __m128d lr = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (run.inL + n), _mm_load_ss (run.inR + n)));
        V x = _mm256_insertf128_pd (_mm256_castpd128_pd256 (lr), lr, 1);
        for (int i = 0; i < 2; ++i)
        {
            const V y = _mm256_add_pd (_mm256_mul_pd (b0, x), s1[i]);
            s1[i] = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (b1, x), _mm256_mul_pd (a1, y)), s2[i]);
            s2[i] = _mm256_sub_pd (_mm256_mul_pd (b2, x), _mm256_mul_pd (a2, y));
            x = y;
        }
        const __m128d lows = _mm256_castpd256_pd128 (x), highs = _mm256_extractf128_pd (x, 1);
        const __m128d lowSum = _mm_mul_pd (_mm_add_sd (lows, _mm_unpackhi_pd (lows, lows)), half);
        _mm_store_ss (run.low + n, _mm_cvtsd_ss (_mm_setzero_ps(), lowSum));
        const __m128 highFloats = _mm_cvtpd_ps (highs);
        _mm_store_ss (run.highL + n, highFloats);
        _mm_store_ss (run.highR + n, _mm_shuffle_ps (highFloats, highFloats, 1));
    }

    for (int i = 0; i < 2; ++i)
    {
        _mm256_storeu_pd (run.s1[i], s1[i]);
        _mm256_storeu_pd (run.s2[i], s2[i]);
    }
}

namespace
{
    // One section step in the lanes of a vector, MonoBassCrossover's SingleSection::process.
    struct Coefficients8
    {
        __m256 b0, b1, b2, a1, a2;
    };

    __m256 section (__m256 x, const Coefficients8& c, __m256& s1, __m256& s2) noexcept
    {
        const __m256 y = _mm256_add_ps (_mm256_mul_ps (c.b0, x), s1);
        s1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (c.b1, x), _mm256_mul_ps (c.a1, y)), s2);
        s2 = _mm256_sub_ps (_mm256_mul_ps (c.b2, x), _mm256_mul_ps (c.a2, y));
        return y;
    }

    // (L, R, L, R) of sample n.
    __m128 inputAt (const SingleRun& run, int n) noexcept
    {
        const __m128 lr = _mm_unpacklo_ps (_mm_load_ss (run.inL + n), _mm_load_ss (run.inR + n));
        return _mm_movelh_ps (lr, lr);
    }

    // The outputs of sample n from its second section's four lanes.
    void store (const SingleRun& run, int n, __m128 y) noexcept
    {
        const __m128 lowSum = _mm_add_ss (y, _mm_shuffle_ps (y, y, 1));
        _mm_store_ss (run.low + n, _mm_mul_ss (lowSum, _mm_set_ss (0.5f)));
        _mm_store_ss (run.highL + n, _mm_movehl_ps (y, y));
        _mm_store_ss (run.highR + n, _mm_shuffle_ps (y, y, 3));
    }
} // namespace

void eightLanes (SingleRun& run, int numSamples) noexcept
{
    const auto both = [] (const float* lanes) { return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (lanes)); };
    const Coefficients8 c { both (run.b0), both (run.b1), both (run.b2), both (run.a1), both (run.a2) };
    __m256 s1 = _mm256_loadu_ps (&run.s1[0][0]), s2 = _mm256_loadu_ps (&run.s2[0][0]); // first section low, second high

    // The first section of sample 0 alone (the upper lanes' results are dropped).
    __m256 upperStates1 = s1, upperStates2 = s2;
    __m128 pending = _mm256_castps256_ps128 (section (_mm256_insertf128_ps (_mm256_setzero_ps(), inputAt (run, 0), 0), c, s1, s2));
    s1 = _mm256_blend_ps (s1, upperStates1, 0xf0);
    s2 = _mm256_blend_ps (s2, upperStates2, 0xf0);

    // Sample n's first section beside sample n - 1's second.
    for (int n = 1; n < numSamples; ++n)
    {
        const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (inputAt (run, n)), pending, 1);
        const __m256 y = section (x, c, s1, s2);
        pending = _mm256_castps256_ps128 (y);
        store (run, n - 1, _mm256_extractf128_ps (y, 1));
    }

    // The last sample's second section alone (the lower lanes' results are dropped).
    const __m256 lowerStates1 = s1, lowerStates2 = s2;
    const __m256 last = section (_mm256_insertf128_ps (_mm256_setzero_ps(), pending, 1), c, s1, s2);
    s1 = _mm256_blend_ps (lowerStates1, s1, 0xf0);
    s2 = _mm256_blend_ps (lowerStates2, s2, 0xf0);
    store (run, numSamples - 1, _mm256_extractf128_ps (last, 1));

    _mm256_storeu_ps (&run.s1[0][0], s1);
    _mm256_storeu_ps (&run.s2[0][0], s2);
}

} // namespace Tavi::CrossoverKernel

#else

namespace Tavi::CrossoverKernel
{
bool hasFourLanes() noexcept { return false; }
void fourLanes (DoubleRun&, int) noexcept {}
void eightLanes (SingleRun&, int) noexcept {}
} // namespace Tavi::CrossoverKernel

#endif
