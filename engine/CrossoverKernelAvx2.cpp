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

} // namespace Tavi::CrossoverKernel

#else

namespace Tavi::CrossoverKernel
{
bool hasFourLanes() noexcept { return false; }
void fourLanes (DoubleRun&, int) noexcept {}
} // namespace Tavi::CrossoverKernel

#endif
