/*
 * Measures the fast exponentials, sines and cosines, and the sine/cosine rotor, against the
 * double-precision standard library, and holds each to an error bound. Functions are swept over a
 * dense grid of their working range, and the worst error is printed and asserted. Where a form
 * computes several lanes at once in double precision, it must also equal the scalar form exactly;
 * the single-precision lanes have looser bounds of their own.
 */
#include "engine/FastMath.h"
#include "engine/SineCosineRotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace Tavi
{
namespace
{

// Relative error against the double-precision library over n points of [from, to].
template <typename Approximation, typename Reference>
double maxRelativeError (double from, double to, int n, Approximation approximation, Reference reference)
{
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // The point is rounded to float first and the reference is evaluated at that rounded
        // value, so input rounding does not count as error. The reference must not be zero
        // anywhere in the range, as the error is divided by it.
        const auto x = static_cast<float> (from + (to - from) * i / n);
        const double exact = reference (static_cast<double> (x));
        worst = std::max (worst, std::abs (static_cast<double> (approximation (x)) - exact) / std::abs (exact));
    }
    return worst;
}

// One float ulp relative is 2^-23 = 1.19e-7; the library's own float calls stay within about one ulp.
constexpr double floatUlp = 1.1920929e-7;

TEST (FastMath, ExponentialsStayWithinAFloatUlp)
{
    const double exp2Error = maxRelativeError (-126.0, 126.0, 200000, [] (float x) { return FastMath::exp2 (x); },
                                               [] (double x) { return std::exp2 (x); });
    std::cout << "  exp2 over [-126, 126]: max relative error " << exp2Error << " (" << exp2Error / floatUlp << " ulp)\n";
    // Rounding an exact result to float already costs up to half of floatUlp, so 0.6 leaves a
    // tenth for the approximation itself.
    EXPECT_LT (exp2Error, 0.6 * floatUlp);
    EXPECT_EQ (FastMath::exp2 (0.0), 1.0f);
    EXPECT_EQ (FastMath::exp2 (-3.0), 0.125f);
    EXPECT_EQ (FastMath::exp2 (-500.0), std::exp2 (-126.0f)) << "clamped, no denormals";

    // The filter poles e^(-2 pi fTop base^x / fs) for x in [0, 1], one at a time and two lanes at once.
    struct Case
    {
        const char* what;
        double topHz, base, sampleRate;
    };
    const Case cases[] {
        { "head shadow pole, 48 kHz", 18000.0, 0.16, 48000.0 },
        { "head shadow pole, 8001 Hz", 18000.0, 0.16, 8001.0 },
        { "distance pole, 48 kHz", 18500.0, 0.24, 48000.0 },
        { "distance pole, 192 kHz", 18500.0, 0.24, 192000.0 },
    };
    for (const auto& c : cases)
    {
        // The constant is log2(e), which turns the outer e^y into a power of two: the pole is
        // 2^(scale * 2^(log2Base * x)). For 18000 Hz at 48 kHz scale is about -3.40, so x = 0
        // gives 2^-3.40, about 0.095, the same as e^-2.356.
        const double scale = -2.0 * M_PI * c.topHz * 1.4426950408889634 / c.sampleRate;
        const double log2Base = std::log2 (c.base);
        auto exact = [&] (double x) { return std::exp (-2.0 * M_PI * c.topHz * std::pow (c.base, x) / c.sampleRate); };

        const double scalarError = maxRelativeError (0.0, 1.0, 100000, [&] (float x) { return FastMath::expOfScaledPow (scale, log2Base, x); }, exact);
        const double laneError = maxRelativeError (0.0, 1.0, 100000, [&] (float x) {
            using Lanes::Double2;
            // The second lane gets a different argument, so a mix-up between lanes would show in
            // the first.
            const auto both = FastMath::expOfScaledPow (Double2::fill (scale), Double2::fill (log2Base), Double2::of (x, 1.0 - x));
            EXPECT_EQ (static_cast<float> (both.first()), FastMath::expOfScaledPow (scale, log2Base, x)) << "lanes equal the scalar form";
            return static_cast<float> (both.first());
        }, exact);
        std::cout << "  " << c.what << ": max relative error " << scalarError << " (" << scalarError / floatUlp << " ulp)\n";
        // Within one ulp; the float formula itself (pow, product, exp) rounds its arguments by more.
        EXPECT_LT (scalarError, floatUlp) << c.what;
        EXPECT_LT (laneError, floatUlp) << c.what;
    }
}

TEST (FastMath, QuarterCircleSineAndCosine)
{
    double worst = 0.0;
    const int n = 200000;
    for (int i = 0; i <= n; ++i)
    {
        const auto phi = static_cast<float> (M_PI / 2.0 * i / n);
        const auto sc = FastMath::quarterSineCosine (phi);
        // The error is absolute here, because sine and cosine each reach zero at one end of the
        // range, where a relative error would blow up.
        worst = std::max ({ worst, std::abs (sc.sine - std::sin (static_cast<double> (phi))),
                            std::abs (sc.cosine - std::cos (static_cast<double> (phi))) });

        // Four angles at once give each lane exactly the single-angle result.
        const auto other = static_cast<float> (M_PI / 2.0) - phi;
        // The same angle sits in the outer lanes and different ones in the middle, which shows
        // that a result depends neither on its lane nor on its neighbours.
        const auto four = FastMath::quarterSineCosine (Lanes::Float4::of (phi, other, 0.5f * phi, phi));
        float sines[4], cosines[4];
        four.sine.store (sines);
        four.cosine.store (cosines);
        for (int lane : { 0, 3 })
        {
            ASSERT_EQ (sines[lane], sc.sine) << phi;
            ASSERT_EQ (cosines[lane], sc.cosine) << phi;
        }
        ASSERT_EQ (sines[1], FastMath::quarterSineCosine (other).sine) << phi;
        ASSERT_EQ (cosines[2], FastMath::quarterSineCosine (0.5f * phi).cosine) << phi;
    }
    std::cout << "  pan sine/cosine over [0, pi/2]: max absolute error " << worst << "\n";
    EXPECT_LT (worst, 0.6 * floatUlp);

    const auto zero = FastMath::quarterSineCosine (0.0f);
    EXPECT_EQ (zero.sine, 0.0f);
    EXPECT_EQ (zero.cosine, 1.0f);
    // Only the sine is compared exactly at this end: pi/2 rounded to float lies slightly above the
    // true value, so its cosine is about -4.4e-8 rather than 0.
    EXPECT_EQ (FastMath::quarterSineCosine (static_cast<float> (M_PI / 2.0)).sine, 1.0f);
}

// The single-precision lanes of the source placement against the double-precision library.
TEST (FastMath, SinglePrecisionLanesKeepTheirBounds)
{
    using Lanes::Float4;
    const auto lane0 = [] (Float4 v) { float out[4]; v.store (out); return out[0]; };

    const double exp2Error = maxRelativeError (-126.0, 126.0, 200000, [&] (float x) { return lane0 (FastMath::exp2 (Float4::fill (x))); },
                                               [] (double x) { return std::exp2 (x); });
    // About 3.4 ulp, wider than the 0.6 allowed above, since these lanes compute in float
    // throughout.
    EXPECT_LT (exp2Error, 4.0e-7);
    EXPECT_EQ (lane0 (FastMath::exp2 (Float4::fill (-500.0f))), std::exp2 (-126.0f)) << "clamped, no denormals";

    for (const double sampleRate : { 8001.0, 48000.0, 192000.0 })
        for (const auto& curve : { std::pair { 18000.0, 0.16 }, std::pair { 18500.0, 0.24 } })
        {
            const double topHz = curve.first, base = curve.second; // lambdas capture these (not bindings)
            const double scale = -2.0 * M_PI * topHz * 1.4426950408889634 / sampleRate;
            const auto pole = [&] (float x) { return lane0 (FastMath::expOfScaledPow (static_cast<float> (scale), static_cast<float> (std::log2 (base)), Float4::fill (x))); };
            const double error = maxRelativeError (0.0, 1.0, 100000, pole, [&] (double x) { return std::exp (-2.0 * M_PI * topHz * std::pow (base, x) / sampleRate); });
            // The bound grows with scale because a relative rounding error in the exponent is
            // multiplied by the exponent's size. 18000 Hz gives about 6.4e-7 at 48 kHz, where
            // scale is -3.40, and 2.3e-6 at 8001 Hz, where it is -20.4.
            EXPECT_LT (error, 1.0e-7 * (3.0 + std::abs (scale))) << topHz << " Hz at " << sampleRate;
        }

    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i)
    {
        const auto phi = static_cast<float> (M_PI / 2.0 * i / 200000);
        const auto sc = FastMath::quarterSineCosineSingle (Float4::fill (phi));
        worst = std::max ({ worst, std::abs (lane0 (sc.sine) - std::sin (static_cast<double> (phi))),
                            std::abs (lane0 (sc.cosine) - std::cos (static_cast<double> (phi))) });
    }
    std::cout << "  single-precision exp2 " << exp2Error << " relative, pan sine/cosine " << worst << " absolute\n";
    EXPECT_LT (worst, 2.5e-7);
}

TEST (FastMath, SineAndCosineOfLargeAnglesAndNearZero)
{
    // Float angles over the whole stated range (the drift's reach up to about 1100 radians),
    // sine (no quarter turn) and cosine (one), and both half a turn on.
    using Lanes::Double2;
    double worstSine = 0.0, worstCosine = 0.0;
    const int n = 400000;
    for (int i = 0; i <= n; ++i)
    {
        const double a = static_cast<float> (-2047.0 + 4094.0 * i / n);
        // The second argument counts quarter turns added to the angle: 0 gives sin(a), 1 cos(a), 2
        // -sin(a) and 3 -cos(a). For a = 0 these are 0, 1, 0 and -1.
        const auto both = FastMath::sineOfQuarterShifted (Double2::of (a, a), Double2::of (0.0, 1.0));
        worstSine = std::max (worstSine, std::abs (both.first() - std::sin (a)));
        worstCosine = std::max (worstCosine, std::abs (both.second() - std::cos (a)));
        const auto turned = FastMath::sineOfQuarterShifted (Double2::of (a, a), Double2::of (2.0, 3.0));
        ASSERT_NEAR (turned.first(), -std::sin (a), 1.0e-9) << a;
        ASSERT_NEAR (turned.second(), -std::cos (a), 1.0e-9) << a;
    }
    std::cout << "  sine/cosine over [-2047, 2047]: max absolute error " << worstSine << " / " << worstCosine << "\n";
    EXPECT_LT (worstSine, 1.0e-9);
    EXPECT_LT (worstCosine, 1.0e-9);

    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // The sweep runs slightly past pi/2 (about 1.571) on both sides, so the zero crossings of
        // the cosine are covered.
        const double u = -1.6 + 3.2 * i / n;
        worst = std::max (worst, std::abs (FastMath::cosineNearZero (u) - std::cos (u)));
        const auto lanes = FastMath::cosineNearZero (Lanes::Double2::of (u, 0.5 * u));
        ASSERT_EQ (lanes.first(), FastMath::cosineNearZero (u)) << u;
        ASSERT_EQ (lanes.second(), FastMath::cosineNearZero (0.5 * u)) << u;
    }
    std::cout << "  cosine over [-1.6, 1.6]: max absolute error " << worst << "\n";
    EXPECT_LT (worst, 1.0e-12);
}

TEST (FastMath, RotorTracksTheLibraryOverLongRuns)
{
    // A phase in [0, 1) advanced by a fixed increment, as the trajectories run it.
    struct Case
    {
        double startPhase, increment;
    };
    // A million steps take the first case through about 1500 turns and the third through about
    // 450. The second runs backwards by 0.26 of a turn from 0.2, so it wraps below zero once.
    for (const auto& c : { Case { 0.0, 12.0 / 8001.0 }, Case { 0.2, -0.05 / 192000.0 }, Case { 0.9, 20.0 / 44100.0 } })
    {
        SineCosineRotor rotor;
        rotor.start (2.0 * M_PI * c.startPhase, 2.0 * M_PI * c.increment);
        double phase = c.startPhase, worst = 0.0;
        for (int i = 0; i < 1000000; ++i)
        {
            phase += c.increment;
            while (phase >= 1.0) phase -= 1.0;
            while (phase < 0.0) phase += 1.0;
            const double angle = 2.0 * M_PI * phase;
            // The phase moves first, so the rotor is advanced to the angle it is then compared at.
            // A wrap makes the angle jump by a full turn, which leaves sine and cosine unchanged.
            rotor.advance (angle);
            worst = std::max ({ worst, std::abs (rotor.sine() - std::sin (angle)), std::abs (rotor.cosine() - std::cos (angle)) });
        }
        std::cout << "  rotor, phase increment " << c.increment << ": max absolute error " << worst << "\n";
        // Drift would show here: an error of 1e-16 per step, always in the same direction, would
        // add up to 1e-10 over the run, a hundred times the bound.
        EXPECT_LT (worst, 1.0e-12);
    }
}

} // namespace
} // namespace Tavi
