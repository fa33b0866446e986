// Compiled with AVX2: only the kernel below, reached only on processors that have it. Nothing
// here may be an inline function or template shared with other files (one compiled for AVX2
// could stand in for everyone's), so it uses the intrinsics alone. No fused multiply-adds:
// each lane does exactly the operations of the two-lane form, so the values are the same.

#include "engine/DriftSines.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace Tavi::DriftSines
{

// FastMath::sineOfQuarterShifted, four lanes at a time, with the same steps.
void fourLanes (const double* angles, double* values, int count) noexcept
{
    using V = __m256d;
    const auto c = [] (double k) { return _mm256_set1_pd (k); };
    const auto add = [] (V a, V b) { return _mm256_add_pd (a, b); };
    const auto sub = [] (V a, V b) { return _mm256_sub_pd (a, b); };
    const auto mul = [] (V a, V b) { return _mm256_mul_pd (a, b); };
    const auto nearest = [&] (V x) { return sub (add (x, c (6755399441055744.0)), c (6755399441055744.0)); };
    const V turns = _mm256_setr_pd (1.0, 0.0, 1.0, 0.0);

    for (int i = 0; i < count; i += 4)
    {
        const V a = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_loadu_pd (angles + i)));
        const V k = nearest (mul (a, c (0.63661977236758134)));
        const V r = sub (sub (a, mul (k, c (1.5707963267948966))), mul (k, c (6.123233995736766e-17)));
        const V m = add (k, turns);
        const V quadrant = sub (m, mul (c (4.0), nearest (mul (sub (m, c (1.5)), c (0.25)))));
        const V odd = sub (quadrant, mul (c (2.0), nearest (mul (sub (quadrant, c (0.5)), c (0.5)))));

        const V r2 = mul (r, r);
        const V sine = add (r, mul (mul (r, r2), add (c (-1.0 / 6.0), mul (r2, add (c (1.0 / 120.0), mul (r2, add (c (-1.0 / 5040.0), mul (r2, c (1.0 / 362880.0)))))))));
        const V cosine = add (c (1.0), mul (r2, add (c (-0.5), mul (r2, add (c (1.0 / 24.0), mul (r2, add (c (-1.0 / 720.0),
                                 mul (r2, add (c (1.0 / 40320.0), mul (r2, c (-1.0 / 3628800.0)))))))))));

        const V oddMask = _mm256_cmp_pd (odd, c (0.5), _CMP_GT_OQ);
        const V value = _mm256_or_pd (_mm256_and_pd (oddMask, cosine), _mm256_andnot_pd (oddMask, sine));
        const V negativeMask = _mm256_cmp_pd (quadrant, c (1.5), _CMP_GT_OQ);
        const V negative = sub (c (0.0), value);
        _mm256_storeu_pd (values + i, _mm256_or_pd (_mm256_and_pd (negativeMask, negative), _mm256_andnot_pd (negativeMask, value)));
    }
}

} // namespace Tavi::DriftSines

#endif
