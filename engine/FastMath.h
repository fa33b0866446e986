#pragma once

#include "engine/Lanes.h"

namespace Tavi::FastMath
{

// Per-sample replacements for the library's exp and pow in the filter poles, and for the
// sine and cosine of a quarter-circle angle. They work in double precision and are rounded once to
// float, so they stay within about half a float ulp of the exact value, like the library.
// The polynomials are evaluated in Estrin's scheme: the per-sample code is latency-bound.

namespace Detail
{
    inline double splat (double x, double) noexcept { return x; }
    inline Lanes::Double2 splat (double x, Lanes::Double2) noexcept { return Lanes::Double2::fill (x); }
    inline double minOf (double a, double b) noexcept { return b < a ? b : a; }
    inline double maxOf (double a, double b) noexcept { return b > a ? b : a; }
    inline Lanes::Double2 minOf (Lanes::Double2 a, Lanes::Double2 b) noexcept { return min (a, b); }
    inline Lanes::Double2 maxOf (Lanes::Double2 a, Lanes::Double2 b) noexcept { return max (a, b); }

    inline double powerOfTwoFromRounded (double nPlusMagic) noexcept
    {
        return Lanes::Double2::powerOfTwoFromRounded (Lanes::Double2::fill (nPlusMagic)).first();
    }

    inline Lanes::Double2 powerOfTwoFromRounded (Lanes::Double2 nPlusMagic) noexcept
    {
        return Lanes::Double2::powerOfTwoFromRounded (nPlusMagic);
    }
}

// 2^x in double precision (relative error below 2.6e-9), x clamped to [-126, 126]; for
// a double or for two lanes at once.
template <typename Value>
inline Value exp2Double (Value x) noexcept
{
    using namespace Detail;
    const auto c = [&x] (double k) { return splat (k, x); };

    x = maxOf (minOf (x, c (126.0)), c (-126.0));

    // Round to the nearest integer with the 1.5 * 2^52 trick; the fraction lands in [-0.5, 0.5].
    constexpr double roundingMagic = 6755399441055744.0;
    const Value rounded = x + c (roundingMagic);
    const Value f = x - (rounded - c (roundingMagic));

    // 2^f by a near-minimax (Chebyshev) polynomial of degree 6.
    const Value f2 = f * f, f4 = f2 * f2;
    const Value p = (c (1.0) + c (0.6931472067028326) * f)
                  + f2 * (c (0.24022650922288758) + c (0.055503272266703021) * f)
                  + f4 * ((c (0.0096180566785246381) + c (0.0013400428177615838) * f) + c (0.00015461444698569129) * f2);

    return p * powerOfTwoFromRounded (rounded);
}

// 2^x rounded to float.
inline float exp2 (double x) noexcept
{
    return static_cast<float> (exp2Double (x));
}

// e^(-c base^x), the pole of a one-pole low-pass whose cut-off falls exponentially with x;
// minusCLog2e = -c log2 e. Computed without rounding in between.
inline float expOfScaledPow (double minusCLog2e, double log2Base, float x) noexcept
{
    return exp2 (minusCLog2e * exp2Double (static_cast<double> (x) * log2Base));
}

// The same for two lanes with their own constants.
inline Lanes::Double2 expOfScaledPow (Lanes::Double2 minusCLog2e, Lanes::Double2 log2Base, Lanes::Double2 x) noexcept
{
    return exp2Double (minusCLog2e * exp2Double (x * log2Base));
}

struct SineCosine
{
    float sine, cosine;
};

namespace Detail
{
    // Near-minimax (Chebyshev) polynomials in t = phi^2 of degree 5 for phi in [0, pi/2]:
    // sin(phi) / phi and cos(phi), lane by lane with each lane's own coefficients.
    inline Lanes::Double2 quarterCirclePolynomial (Lanes::Double2 t, const double (&c)[6][2], int a, int b) noexcept
    {
        using Lanes::Double2;
        const auto k = [&c, a, b] (int i) { return Double2::of (c[i][a], c[i][b]); };
        const auto t2 = t * t, t4 = t2 * t2;
        return (k (0) + k (1) * t) + t2 * (k (2) + k (3) * t) + t4 * (k (4) + k (5) * t);
    }

    inline constexpr double quarterCircleCoefficients[6][2] {
        { 0.99999999998291911, 0.99999999977915403 },     { -0.16666666616815567, -0.49999999355437857 },
        { 0.0083333309742075828, 0.041666636159723193 },  { -0.00019840861179319552, -0.0013888360284403018 },
        { 2.7525269812298849e-6, 2.4760109673159874e-5 }, { -2.3889217773452806e-8, -2.6050657493719743e-7 } };
}

// sin and cos of phi for phi in [0, pi/2] (absolute error below 2.3e-10 before rounding
// to float), evaluated side by side. sin 0 is exactly 0.
inline SineCosine quarterSineCosine (float phi) noexcept
{
    using Lanes::Double2;
    const double x = phi;
    const auto p = Detail::quarterCirclePolynomial (Double2::fill (x * x), Detail::quarterCircleCoefficients, 0, 1);
    return { static_cast<float> (x * p.first()), static_cast<float> (p.second()) };
}

// The same for four angles, lane by lane exactly as the single-angle form.
struct SineCosine4
{
    Lanes::Float4 sine, cosine;
};

inline SineCosine4 quarterSineCosine (Lanes::Float4 phi) noexcept
{
    using Lanes::Double2;
    const auto& c = Detail::quarterCircleCoefficients;
    const auto low = Double2::lowHalf (phi), high = Double2::highHalf (phi);
    const auto lowT = low * low, highT = high * high;
    return { Double2::toFloats (low * Detail::quarterCirclePolynomial (lowT, c, 0, 0), high * Detail::quarterCirclePolynomial (highT, c, 0, 0)),
             Double2::toFloats (Detail::quarterCirclePolynomial (lowT, c, 1, 1), Detail::quarterCirclePolynomial (highT, c, 1, 1)) };
}

// Single-precision forms for four lanes, for the filter poles and pan gains of the source
// placement: within a few float ulps (stated and tested per function).

// 2^x for x in [-126, 126] (clamped): relative error below 4e-7.
inline Lanes::Float4 exp2 (Lanes::Float4 x) noexcept
{
    using Lanes::Float4;
    const auto c = [] (float k) { return Float4::fill (k); };
    x = max (min (x, c (126.0f)), c (-126.0f));
    const auto rounded = x + c (Float4::roundingMagic);
    const auto f = x - (rounded - c (Float4::roundingMagic));
    const auto f2 = f * f;
    const auto p = (c (1.0f) + c (0.6931472067f) * f) + f2 * ((c (0.2402265092f) + c (0.05550327227f) * f)
                 + f2 * ((c (0.009618056679f) + c (0.001340042818f) * f) + c (0.0001546144470f) * f2));
    return p * Float4::powerOfTwoFromRounded (rounded);
}

// e^(-c base^x) for four lanes (minusCLog2e = -c log2 e, base^x <= 1): relative error below
// 1e-7 (3 + |minusCLog2e|), the rounding of the outer exponent to float.
inline Lanes::Float4 expOfScaledPow (float minusCLog2e, float log2Base, Lanes::Float4 x) noexcept
{
    using Lanes::Float4;
    return exp2 (Float4::fill (minusCLog2e) * exp2 (x * Float4::fill (log2Base)));
}

// sin and cos of four angles in [0, pi/2]: absolute error below 2.5e-7.
inline SineCosine4 quarterSineCosineSingle (Lanes::Float4 phi) noexcept
{
    using Lanes::Float4;
    const auto& k = Detail::quarterCircleCoefficients;
    const auto c = [&k] (int i, int which) { return Float4::fill (static_cast<float> (k[i][which])); };
    const auto t = phi * phi, t2 = t * t, t4 = t2 * t2;
    const auto poly = [&] (int w) { return (c (0, w) + c (1, w) * t) + t2 * (c (2, w) + c (3, w) * t) + t4 * (c (4, w) + c (5, w) * t); };
    return { phi * poly (0), poly (1) };
}

// sin(a + q pi/2) for angles |a| < 2^30 and whole numbers of quarter turns q (q = 1: cos a),
// lane by lane: the shifted angle reduced by its nearest half turn k pi into [-pi/2, pi/2],
// then the Taylor polynomial of sin to r^13, negated where k is odd. Absolute error below
// 1e-9 for |a| < 2048.
inline Lanes::Double2 sineOfQuarterShifted (Lanes::Double2 a, Lanes::Double2 q) noexcept
{
    using Lanes::Double2;
    const auto c = [] (double k) { return Double2::fill (k); };
    constexpr double roundingMagic = 6755399441055744.0;

    const auto kPlusMagic = (a * c (0.31830988618379067) + q * c (0.5)) + c (roundingMagic);
    const auto m = (kPlusMagic - c (roundingMagic)) - q * c (0.5); // k - q / 2, exactly
    const auto r = (a - m * c (3.141592653589793)) - m * c (1.2246467991473532e-16);

    // The polynomial in r^2 by Estrin's scheme: short chains, side by side.
    const auto r2 = r * r, r4 = r2 * r2;
    const auto low = c (-1.0 / 6.0) + r2 * c (1.0 / 120.0);
    const auto middle = c (-1.0 / 5040.0) + r2 * c (1.0 / 362880.0);
    const auto high = c (-1.0 / 39916800.0) + r2 * c (1.0 / 6227020800.0);
    const auto sine = r + (r * r2) * (low + r4 * (middle + r4 * high));
    return Double2::negatedWhereOdd (sine, kPlusMagic);
}

namespace Detail
{
    // cos u as a polynomial in t = u^2 (Horner's scheme); c turns a constant into a T.
    template <typename T, typename Constant>
    inline T cosineNearZeroOfSquare (T t, Constant c) noexcept
    {
        return c (1.0) + t * (c (-0.5) + t * (c (1.0 / 24.0) + t * (c (-1.0 / 720.0) + t * (c (1.0 / 40320.0) + t * (c (-1.0 / 3628800.0)
                   + t * (c (1.0 / 479001600.0) + t * (c (-1.0 / 87178291200.0) + t * c (1.0 / 20922789888000.0))))))));
    }
}

// cos u for |u| <= 1.6 by its Taylor polynomial to u^16 (absolute error below 1e-12).
inline double cosineNearZero (double u) noexcept
{
    return Detail::cosineNearZeroOfSquare (u * u, [] (double k) { return k; });
}

// The same, lane by lane (the same operations, so the same values).
inline Lanes::Double2 cosineNearZero (Lanes::Double2 u) noexcept
{
    return Detail::cosineNearZeroOfSquare (u * u, [] (double k) { return Lanes::Double2::fill (k); });
}

} // namespace Tavi::FastMath
