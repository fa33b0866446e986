// Compiled with AVX2: only the kernel below, reached only on processors that have it. It
// includes nothing but the intrinsics and a header of plain declarations, so no shared inline
// function is ever compiled for AVX2 here. No fused multiply-adds: each lane does exactly the
// operations of the four-lane form.

#include "engine/PlacementKernel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace Tavi::PlacementKernel
{

namespace
{
    using V = __m256;

    inline V fill (float x) { return _mm256_set1_ps (x); }
    inline V add (V a, V b) { return _mm256_add_ps (a, b); }
    inline V sub (V a, V b) { return _mm256_sub_ps (a, b); }
    inline V mul (V a, V b) { return _mm256_mul_ps (a, b); }
    // A bitwise choice: it is right only for masks whose lanes are all ones or all zeros, as
    // greater() makes them.
    inline V where (V mask, V then, V ifNot) { return _mm256_or_ps (_mm256_and_ps (mask, then), _mm256_andnot_ps (mask, ifNot)); }
    // An ordered comparison: a NaN in either operand gives false.
    inline V greater (V a, V b) { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    inline V negated (V x) { return _mm256_xor_ps (x, fill (-0.0f)); }
    // With x as the first operand, max returns the 0 for a NaN lane, so the result stays within 0
    // to 1 for any input.
    inline V clamp01 (V x) { return _mm256_min_ps (_mm256_max_ps (x, fill (0.0f)), fill (1.0f)); }

    // FastMath::exp2 of four lanes.
    inline V exp2 (V x)
    {
        // 1.5 * 2^23: floats of this size have no fraction bits, so adding it rounds x to an
        // integer and leaves that integer in the low mantissa bits.
        constexpr float magic = 12582912.0f;
        // Keeps n + 127 below within 1 to 253, the exponents of normal floats; beyond that the
        // shift would spill into the sign bit or give infinity.
        x = _mm256_max_ps (_mm256_min_ps (x, fill (126.0f)), fill (-126.0f));
        const V rounded = add (x, fill (magic));
        // The remainder, within -0.5 to 0.5: x = 2.3 rounds to 2 and leaves f = 0.3. This needs
        // strict float arithmetic, since cancelling magic algebraically would lose the rounding.
        const V f = sub (x, sub (rounded, fill (magic)));
        const V f2 = mul (f, f);
        const V p = add (add (fill (1.0f), mul (fill (0.6931472067f), f)),
                         mul (f2, add (add (fill (0.2402265092f), mul (fill (0.05550327227f), f)),
                                       mul (f2, add (add (fill (0.009618056679f), mul (fill (0.001340042818f), f)), mul (fill (0.0001546144470f), f2))))));
        // Both floats share one exponent, so the difference of their bit patterns is the rounded
        // integer itself.
        const __m256i n = _mm256_sub_epi32 (_mm256_castps_si256 (rounded), _mm256_castps_si256 (fill (magic)));
        // Builds 2^n by writing the biased exponent: n = 2 puts 129 in the exponent field, which
        // reads as 4.0.
        return mul (p, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23)));
    }

    // Computes 2^(minusCLog2e * 2^(x * log2Base)), so a power inside an exponential costs two exp2
    // calls. At x = 0 the inner power is 1 and the result is 2^minusCLog2e.
    inline V expOfScaledPow (float minusCLog2e, float log2Base, V x)
    {
        return exp2 (mul (fill (minusCLog2e), exp2 (mul (x, fill (log2Base)))));
    }

    // The distance delay in double precision, rounded to float: (rho 12.5 r + 2) 0.001 fs.
    inline V distanceDelay (V rho, V r, double fs)
    {
        // Four floats widen to one register of doubles, hence the two halves. With rho = 1, r = 1
        // and fs = 48000 the delay is 14.5 * 0.001 * 48000 = 696 samples; r = 0 leaves 96.
        const auto half = [fs] (__m128 rhoHalf, __m128 rHalf) {
            const __m256d d = _mm256_mul_pd (_mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_mul_pd (_mm256_cvtps_pd (rhoHalf), _mm256_set1_pd (12.5)), _mm256_cvtps_pd (rHalf)),
                                                                           _mm256_set1_pd (2.0)), _mm256_set1_pd (0.001)), _mm256_set1_pd (fs));
            return _mm256_cvtpd_ps (d);
        };
        // _mm256_set_m128 takes the upper half first; swapping the two would exchange samples 0-3
        // with samples 4-7.
        return _mm256_set_m128 (half (_mm256_extractf128_ps (rho, 1), _mm256_extractf128_ps (r, 1)),
                                half (_mm256_castps256_ps128 (rho), _mm256_castps256_ps128 (r)));
    }

    // Eight samples of four ears (a value per ear, a lane per sample) into eight groups of ear lanes.
    inline void storeEars (float (*lanes)[4], V earAL, V earAR, V earBL, V earBR)
    {
        for (int half = 0; half < 2; ++half)
        {
            __m128 a = half == 0 ? _mm256_castps256_ps128 (earAL) : _mm256_extractf128_ps (earAL, 1);
            __m128 b = half == 0 ? _mm256_castps256_ps128 (earAR) : _mm256_extractf128_ps (earAR, 1);
            __m128 c = half == 0 ? _mm256_castps256_ps128 (earBL) : _mm256_extractf128_ps (earBL, 1);
            __m128 d = half == 0 ? _mm256_castps256_ps128 (earBR) : _mm256_extractf128_ps (earBR, 1);
            // Before this each register holds one ear over four samples; after it each holds one
            // sample's ears in the order A left, A right, B left, B right.
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (lanes[4 * half + 0], a);
            _mm_storeu_ps (lanes[4 * half + 1], b);
            _mm_storeu_ps (lanes[4 * half + 2], c);
            _mm_storeu_ps (lanes[4 * half + 3], d);
        }
    }

    struct Colour
    {
        V pole, level;
    };

    // The one-pole coefficient and level that distance and a place behind the listener give a
    // source. Only negative py counts as behind, and depth 0 leaves the level at 1.
    inline Colour colourAt (V py, V r, V depth, const Constants& k)
    {
        const V behind = clamp01 (negated (py));
        // The clamp matters at the far back: depth, r and behind all 1 add up to 1.2, which is
        // held at 1.
        const V X = clamp01 (add (mul (mul (fill (0.35f), depth), r), mul (mul (fill (0.85f), depth), behind)));
        return { expOfScaledPow (k.distanceScale, k.log2DistanceBase, X),
                 sub (sub (fill (1.0f), mul (mul (fill (0.18f), depth), r)), mul (mul (fill (0.1f), depth), behind)) };
    }
}

bool hasEightLanes() noexcept
{
    return __builtin_cpu_supports ("avx2");
}

// Works in whole groups of eight with no remainder loop, so the arrays need room up to the next
// multiple of eight: 12 samples read and write 16. Call it only after hasEightLanes() has returned
// true.
void eightLanes (const Arrays& a, const Constants& k, int numSamples, bool dualMode) noexcept
{
    const auto coefficient = [&k] (int i, int which) { return fill (k.panCoefficients[i][which]); };
    const V zero = fill (0.0f);
    for (int n = 0; n < numSamples; n += 8)
    {
        const V px = _mm256_loadu_ps (a.x + n), py = _mm256_loadu_ps (a.y + n), depth = _mm256_loadu_ps (a.depth + n);
        const V r = _mm256_sqrt_ps (add (mul (px, px), mul (py, py)));

        // Pan: sin and cos of the quarter-circle angle.
        const V phi = mul (add (mul (px, fill (0.5f)), fill (0.5f)), fill (1.57079632679489661923f));
        const V t = mul (phi, phi), t2 = mul (t, t), t4 = mul (t2, t2);
        // Both series are even in phi, so they run on t = phi^2; w picks the column, 0 for
        // sin(phi) / phi and 1 for cos(phi).
        const auto poly = [&] (int w) {
            return add (add (add (coefficient (0, w), mul (coefficient (1, w), t)), mul (t2, add (coefficient (2, w), mul (coefficient (3, w), t)))),
                        mul (t4, add (coefficient (4, w), mul (coefficient (5, w), t))));
        };
        // px = -1 gives phi = 0 and only the left ear; px = 0 gives pi / 4 and about 0.707 in
        // both.
        const V gainR = mul (phi, poly (0)), gainL = poly (1);

        const V itd = mul (fill (k.maxItdSamples), depth);
        const V right = greater (px, zero), left = greater (zero, px);
        // Only the ear facing away is delayed: px = 0.5 at depth 1 delays the left ear by half of
        // maxItdSamples. At px = 0 both masks are false and both delays are zero.
        const V itdL = where (right, mul (itd, px), zero);
        const V itdR = where (left, mul (itd, negated (px)), zero);

        const V absX = _mm256_andnot_ps (fill (-0.0f), px);
        const V farShadow = expOfScaledPow (k.shadowScale, k.log2ShadowBase, mul (absX, depth));
        const V nearShadow = fill (k.nearEarCoefficient);
        // The ear facing away gets the shadow coefficient; in the centre both take the near one.
        const V shadowL = where (right, farShadow, nearShadow);
        const V shadowR = where (left, farShadow, nearShadow);

        const V distance = distanceDelay (_mm256_loadu_ps (a.doppler + n), r, k.sampleRate);
        const Colour colourA = colourAt (py, r, depth, k);
        // The opposite point has the same r, so only front and back change, and one distance
        // serves both sources.
        const Colour colourB = dualMode ? colourAt (negated (py), r, depth, k) : colourA;

        const V sendShape = dualMode ? add (mul (fill (0.7f), r), fill (0.3f)) : add (mul (fill (0.72f), r), fill (0.28f));
        _mm256_storeu_ps (a.send + n, mul (sendShape, _mm256_loadu_ps (a.air + n)));
        _mm256_storeu_ps (a.distance + n, distance);

        // Source B at the opposite point: the ears change places.
        storeEars (a.gain + n, gainL, gainR, dualMode ? gainR : gainL, dualMode ? gainL : gainR);
        storeEars (a.itd + n, itdL, itdR, dualMode ? itdR : itdL, dualMode ? itdL : itdR);
        storeEars (a.shadowPole + n, shadowL, shadowR, dualMode ? shadowR : shadowL, dualMode ? shadowL : shadowR);
        // Colour belongs to a source, not an ear, so each value fills two lanes; outside dual mode
        // B repeats A.
        storeEars (a.distancePole + n, colourA.pole, colourA.pole, colourB.pole, colourB.pole);
        storeEars (a.level + n, colourA.level, colourA.level, colourB.level, colourB.level);
    }
}

} // namespace Tavi::PlacementKernel

#else

namespace Tavi::PlacementKernel
{
// Without AVX2 support in the build this answer keeps callers off eightLanes, which here writes
// nothing to the arrays.
bool hasEightLanes() noexcept { return false; }
void eightLanes (const Arrays&, const Constants&, int, bool) noexcept {}
} // namespace Tavi::PlacementKernel

#endif
