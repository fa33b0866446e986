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

// sin and cos of phi for phi in [0, pi/2], by near-minimax (Chebyshev) polynomials in phi^2
// of degree 5 (absolute error below 2.3e-10), evaluated side by side. sin 0 is exactly 0.
inline SineCosine quarterSineCosine (float phi) noexcept
{
    using Lanes::Double2;
    const double x = phi;
    const auto t = Double2::fill (x * x), t2 = t * t, t4 = t2 * t2;

    // Lane 0: sin(phi) / phi, lane 1: cos(phi).
    const auto p = (Double2::of (0.99999999998291911, 0.99999999977915403) + Double2::of (-0.16666666616815567, -0.49999999355437857) * t)
                 + t2 * (Double2::of (0.0083333309742075828, 0.041666636159723193) + Double2::of (-0.00019840861179319552, -0.0013888360284403018) * t)
                 + t4 * (Double2::of (2.7525269812298849e-6, 2.4760109673159874e-5) + Double2::of (-2.3889217773452806e-8, -2.6050657493719743e-7) * t);

    return { static_cast<float> (x * p.first()), static_cast<float> (p.second()) };
}

} // namespace Tavi::FastMath
