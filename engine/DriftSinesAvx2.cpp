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
    constexpr double roundingMagic = 6755399441055744.0;
    const V halfQ = _mm256_setr_pd (0.5, 0.0, 0.5, 0.0); // q * 0.5: a cosine, then a sine

    for (int i = 0; i < count; i += 4)
    {
        const V a = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_loadu_pd (angles + i)));
        const V kPlusMagic = add (add (mul (a, c (0.31830988618379067)), halfQ), c (roundingMagic));
        const V m = sub (sub (kPlusMagic, c (roundingMagic)), halfQ);
        const V r = sub (sub (a, mul (m, c (3.141592653589793))), mul (m, c (1.2246467991473532e-16)));

        // The polynomial in r^2 by Estrin's scheme: short chains, side by side.
        const V r2 = mul (r, r), r4 = mul (r2, r2);
        const V low = add (c (-1.0 / 6.0), mul (r2, c (1.0 / 120.0)));
        const V middle = add (c (-1.0 / 5040.0), mul (r2, c (1.0 / 362880.0)));
        const V high = add (c (-1.0 / 39916800.0), mul (r2, c (1.0 / 6227020800.0)));
        const V sine = add (r, mul (mul (r, r2), add (low, mul (r4, add (middle, mul (r4, high))))));
        const V oddSign = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (kPlusMagic), 63));
        _mm256_storeu_pd (values + i, _mm256_xor_pd (sine, oddSign));
    }
}

} // namespace Tavi::DriftSines

#endif
