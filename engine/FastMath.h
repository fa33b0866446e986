#pragma once

#include <cstdint>
#include <cstring>

namespace Tavi::FastMath
{

// Per-sample replacements for std::exp, std::pow with a constant base, and the sine and
// cosine of a quarter-circle angle. Each works in double precision internally and is
// rounded once to float, so it stays within about one float ulp of the library call.

// 2^x, x clamped to [-126, 126] (no overflow, no denormals).
inline float exp2 (double x) noexcept
{
    x = x < -126.0 ? -126.0 : (x > 126.0 ? 126.0 : x);

    // Round to the nearest integer with the 1.5 * 2^52 trick; the fraction lands in [-0.5, 0.5].
    constexpr double roundingMagic = 6755399441055744.0;
    const double n = (x + roundingMagic) - roundingMagic;
    const double f = x - n;

    // 2^f = e^(f ln 2): Taylor series to the ninth power; the remainder is below 1e-11.
    constexpr double c1 = 0.6931471805599453, c2 = 0.2402265069591007, c3 = 0.05550410866482158,
                     c4 = 0.009618129107628477, c5 = 0.0013333558146428443, c6 = 1.5403530393381608e-4,
                     c7 = 1.525273380405984e-5, c8 = 1.3215486790144307e-6, c9 = 1.0178086009239699e-7;
    const double p = 1.0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * (c7 + f * (c8 + f * c9))))))));

    const auto exponentBits = static_cast<std::uint64_t> (static_cast<std::int64_t> (n) + 1023) << 52;
    double scale;
    std::memcpy (&scale, &exponentBits, sizeof (scale));
    return static_cast<float> (p * scale);
}

// e^x
inline float exp (float x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    return exp2 (static_cast<double> (x) * log2e);
}

// base^x for a base whose binary logarithm is given (a constant of the caller).
inline float powWithLog2Base (double log2Base, float x) noexcept
{
    return exp2 (static_cast<double> (x) * log2Base);
}

struct SineCosine
{
    float sine, cosine;
};

// sin and cos of phi for phi in [0, pi/2] (Taylor series to the 17th/18th power; the
// remainder there is below 1e-11). Exact 0 and 1 at phi = 0.
inline SineCosine quarterSineCosine (float phi) noexcept
{
    const double x = phi, x2 = x * x;

    const double s = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0
                   + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 + x2 * (-1.0 / 1307674368000.0
                   + x2 * (1.0 / 355687428096000.0)))))))));
    const double c = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0
                   + x2 * (-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0 + x2 * (-1.0 / 87178291200.0
                   + x2 * (1.0 / 20922789888000.0 + x2 * (-1.0 / 6402373705728000.0)))))))));

    return { static_cast<float> (s), static_cast<float> (c) };
}

} // namespace Tavi::FastMath
