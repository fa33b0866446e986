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
    const __m128i turns = _mm_setr_epi32 (1, 0, 1, 0);

    for (int i = 0; i < count; i += 4)
    {
        const V a = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_loadu_pd (angles + i)));
        const V k = nearest (mul (a, c (0.63661977236758134)));
        const V r = sub (sub (a, mul (k, c (1.5707963267948966))), mul (k, c (6.123233995736766e-17)));
        // The quadrant (k + turns) mod 4 of the whole number k, in integers: the same lanes as
        // the two-lane form's floating-point steps.
        const __m128i quadrant = _mm_and_si128 (_mm_add_epi32 (_mm256_cvtpd_epi32 (k), turns), _mm_set1_epi32 (3));
        const auto laneMask = [&quadrant] (int bit) { return _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (
                                                          _mm_cmpeq_epi32 (_mm_and_si128 (quadrant, _mm_set1_epi32 (bit)), _mm_set1_epi32 (bit)))); };

        const V r2 = mul (r, r);
        const V sine = add (r, mul (mul (r, r2), add (c (-1.0 / 6.0), mul (r2, add (c (1.0 / 120.0), mul (r2, add (c (-1.0 / 5040.0), mul (r2, c (1.0 / 362880.0)))))))));
        const V cosine = add (c (1.0), mul (r2, add (c (-0.5), mul (r2, add (c (1.0 / 24.0), mul (r2, add (c (-1.0 / 720.0),
                                 mul (r2, add (c (1.0 / 40320.0), mul (r2, c (-1.0 / 3628800.0)))))))))));

        const V oddMask = laneMask (1);
        const V value = _mm256_or_pd (_mm256_and_pd (oddMask, cosine), _mm256_andnot_pd (oddMask, sine));
        const V negativeMask = laneMask (2);
        const V negative = sub (c (0.0), value);
        _mm256_storeu_pd (values + i, _mm256_or_pd (_mm256_and_pd (negativeMask, negative), _mm256_andnot_pd (negativeMask, value)));
    }
}

} // namespace Tavi::DriftSines

#endif
