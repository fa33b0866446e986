// Compiled with AVX2 and FMA: only the kernel below, reached only on processors that have them.
// Nothing here may be an inline function or template shared with other files (one compiled
// for AVX2 could stand in for everyone's), so it uses the intrinsics alone.

#include "engine/DriftSines.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace Tavi::DriftSines
{

// FastMath::sineOfQuarterShifted, four lanes at a time, with the same steps.
void fourLanes (const double* angles, double* values, int count) noexcept
{
    const __m256d magic = _mm256_set1_pd (6755399441055744.0);
    const __m256d turns = _mm256_setr_pd (1.0, 0.0, 1.0, 0.0);
    const auto c = [] (double k) { return _mm256_set1_pd (k); };
    const auto nearest = [magic] (__m256d x) { return _mm256_sub_pd (_mm256_add_pd (x, magic), magic); };

    for (int i = 0; i < count; i += 4)
    {
        const __m256d a = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_loadu_pd (angles + i)));
        const __m256d k = nearest (_mm256_mul_pd (a, c (0.63661977236758134)));
        const __m256d r = _mm256_fnmadd_pd (k, c (6.123233995736766e-17), _mm256_fnmadd_pd (k, c (1.5707963267948966), a));
        const __m256d m = _mm256_add_pd (k, turns);
        const __m256d quadrant = _mm256_fnmadd_pd (c (4.0), nearest (_mm256_mul_pd (_mm256_sub_pd (m, c (1.5)), c (0.25))), m);
        const __m256d odd = _mm256_fnmadd_pd (c (2.0), nearest (_mm256_mul_pd (_mm256_sub_pd (quadrant, c (0.5)), c (0.5))), quadrant);

        const __m256d r2 = _mm256_mul_pd (r, r);
        __m256d s = _mm256_fmadd_pd (r2, c (1.0 / 362880.0), c (-1.0 / 5040.0));
        s = _mm256_fmadd_pd (r2, s, c (1.0 / 120.0));
        s = _mm256_fmadd_pd (r2, s, c (-1.0 / 6.0));
        const __m256d sine = _mm256_fmadd_pd (_mm256_mul_pd (r, r2), s, r);
        __m256d k2 = _mm256_fmadd_pd (r2, c (-1.0 / 3628800.0), c (1.0 / 40320.0));
        k2 = _mm256_fmadd_pd (r2, k2, c (-1.0 / 720.0));
        k2 = _mm256_fmadd_pd (r2, k2, c (1.0 / 24.0));
        k2 = _mm256_fmadd_pd (r2, k2, c (-0.5));
        const __m256d cosine = _mm256_fmadd_pd (r2, k2, c (1.0));

        const __m256d value = _mm256_blendv_pd (sine, cosine, _mm256_cmp_pd (odd, c (0.5), _CMP_GT_OQ));
        const __m256d negative = _mm256_cmp_pd (quadrant, c (1.5), _CMP_GT_OQ);
        _mm256_storeu_pd (values + i, _mm256_xor_pd (value, _mm256_and_pd (negative, c (-0.0))));
    }
}

} // namespace Tavi::DriftSines

#endif
