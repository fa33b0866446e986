/*
 * Holds the binaural renderer to measured head responses and to properties it must keep: mirror
 * symmetry, a flat centre, clean motion and independence from block size. The renderer filters the
 * input for each ear but only reports the interaural delays, so the tests check the two separately
 * or add them back together. Most tests feed an impulse, which makes the output the filter itself,
 * and impulseAt resets the renderer first so that one rig can serve several positions. The last
 * test covers the azimuth arithmetic that picks and weights the neighbouring measurements.
 */
#include "BinauralRig.h"

#include "engine/binaural/FieldAzimuth.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace Tavi::BinauralTesting
{
namespace
{

TEST (BinauralRenderer, ImpulseMatchesTheKemarLevelAndTimeDifferences)
{
    const KemarReference kemar;
    // Has to come before any use of the reference, because its look-up and sample rate read
    // through the loaded pointer.
    ASSERT_EQ (kemar.error, MYSOFA_OK);
    constexpr double bands[] { 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

    // The set is prepared anew for each rate while the reference keeps its own, so every quantity
    // below is compared in decibels or seconds, never in samples.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double azimuth : { 90.0, 45.0 })
        {
            SCOPED_TRACE (testing::Message() << azimuth << " degrees right at " << rate << " Hz");
            const auto reference = kemar.at (azimuth);
            ASSERT_FALSE (reference.left.empty());

            BinauralRig rig (rate);
            const auto out = rig.impulseAt (towards (azimuth));
            const auto delays = BinauralRenderer::interauralDelays (*rig.prepared, towards (azimuth).x, towards (azimuth).y, 1.0f);

            for (const double band : bands)
            {
                // A ratio between the ears cancels overall gain and any scaling with the sample
                // rate, leaving just the level difference.
                const double expected = 10.0 * std::log10 (octaveBandEnergy (reference.left, band, kemar.sampleRate())
                                                           / octaveBandEnergy (reference.right, band, kemar.sampleRate()));
                const double rendered = 10.0 * std::log10 (octaveBandEnergy (out.left, band, rate) / octaveBandEnergy (out.right, band, rate));
                EXPECT_NEAR (rendered, expected, 2.0) << band << " Hz octave";
            }

            // The delay is returned for the far (left) ear; the near ear gets none. A run of
            // samples gets the same.
            EXPECT_EQ (out.delayLeft.back(), delays.left);
            EXPECT_EQ (out.delayRight.back(), 0.0f);
            // The source is on the right, so the left ear's onset comes later and the difference
            // is positive.
            const double expectedSeconds = (onset (reference.left) - onset (reference.right)) / kemar.sampleRate();
            EXPECT_NEAR (delays.left / rate, expectedSeconds, 0.05e-3);
            EXPECT_EQ (delays.right, 0.0f);
            // Shows that the reference really has a delay to match. Two values near zero would
            // also agree.
            EXPECT_GT (expectedSeconds, 0.3e-3);

            // With the delay applied, the ears' phase difference at low frequencies is the set's own.
            for (const double hz : { 300.0, 500.0, 700.0 })
            {
                // The rendered pair lacks the delay, so it is added to the phase lag left in the
                // filters. A phase difference can only express lags up to half a period, 0.71 ms
                // at 700 Hz, which is why the check stays at low frequencies.
                const double rendered = phaseDelay (out.left, out.right, hz, rate) + delays.left / rate;
                EXPECT_NEAR (rendered, phaseDelay (reference.left, reference.right, hz, kemar.sampleRate()), 0.05e-3) << hz << " Hz";
            }
        }
}

TEST (BinauralRenderer, MirrorImagesSwapTheEars)
{
    BinauralRig right (44100.0), left (44100.0);
    // Covers the side, two angles at smaller radii, a point just past straight behind, and one
    // close to the centre, where the cues are blended.
    for (const auto p : { towards (90.0), towards (47.5, 0.8), towards (133.0, 0.6), towards (181.0), Position { 0.05f, 0.1f } })
    {
        SCOPED_TRACE (testing::Message() << "x " << p.x << ", y " << p.y);
        const auto a = right.impulseAt (p);
        // Negating x mirrors the source across the front-back axis, so 47.5 degrees becomes 312.5.
        const auto b = left.impulseAt ({ -p.x, p.y });
        // Up to the rounding of the azimuth in float (a few millionths of the neighbours' weights).
        for (size_t n = 0; n < a.left.size(); ++n)
        {
            ASSERT_NEAR (a.left[n], b.right[n], 2.0e-5f) << n;
            ASSERT_NEAR (a.right[n], b.left[n], 2.0e-5f) << n;
        }

        const auto da = BinauralRenderer::interauralDelays (*right.prepared, p.x, p.y, 1.0f);
        const auto db = BinauralRenderer::interauralDelays (*left.prepared, -p.x, p.y, 1.0f);
        // The delays have to change ears along with the filters, or level and time cues would
        // point to opposite sides.
        EXPECT_NEAR (da.left, db.right, 1.0e-4f);
        EXPECT_NEAR (da.right, db.left, 1.0e-4f);
    }
}

TEST (BinauralRenderer, DepthAndTheCentreBlendTowardsAFlatPair)
{
    BinauralRig rig (48000.0);
    const auto& set = *rig.prepared;
    const auto side = towards (60.0);
    const auto full = rig.impulseAt (side, 1.0f);
    const auto none = rig.impulseAt (side, 0.0f);
    const auto half = rig.impulseAt (side, 0.5f);
    const auto centre = rig.impulseAt ({ 0.0f, 0.0f }, 1.0f);

    // No depth, or the centre of the field: both ears hear the flat impulse.
    for (size_t n = 0; n < none.left.size(); ++n)
    {
        // The flat response is a single tap at the set's own position and gain. The comparisons
        // are exact, so a blend weight of zero must leave no trace of the measured filters.
        const float flat = static_cast<int> (n) == set.getFlatTap() ? set.getFlatGain() : 0.0f;
        ASSERT_EQ (none.left[n], flat) << n;
        ASSERT_EQ (none.right[n], flat) << n;
        ASSERT_EQ (centre.left[n], flat) << n;
        ASSERT_EQ (centre.right[n], flat) << n;
        // Half depth is halfway between them.
        ASSERT_NEAR (half.left[n], 0.5f * (full.left[n] + none.left[n]), 1.0e-6f) << n;
    }

    const auto delayFull = BinauralRenderer::interauralDelays (set, side.x, side.y, 1.0f);
    const auto delayHalf = BinauralRenderer::interauralDelays (set, side.x, side.y, 0.5f);
    // The source is on the right, so the left ear carries the delay, and depth scales it linearly.
    EXPECT_NEAR (delayHalf.left, 0.5f * delayFull.left, 1.0e-5f);
    EXPECT_EQ (BinauralRenderer::interauralDelays (set, 0.0f, 0.0f, 1.0f).left, 0.0f);

    // The cues grow from the centre out to centreRadius and stay the same beyond.
    const auto inner = BinauralRenderer::interauralDelays (set, 0.5f * BinauralRenderer::centreRadius * side.x, 0.5f * BinauralRenderer::centreRadius * side.y, 1.0f);
    // This point lies at radius 0.5, and it gets the full delay only because centreRadius is no
    // larger than that.
    const auto outer = BinauralRenderer::interauralDelays (set, 0.5f * side.x, 0.5f * side.y, 1.0f);
    EXPECT_NEAR (inner.left, 0.5f * delayFull.left, 1.0e-4f);
    EXPECT_NEAR (outer.left, delayFull.left, 1.0e-4f);
}

// Energy above 5 kHz in short Blackman-Harris windows (side lobes low enough that a tone's
// own leakage stays far below what a change adds), relative to the window's whole energy:
// the largest over the signal after its first 50 ms.
double worstHighBandShare (const std::vector<float>& signal, double rate)
{
    // At 44100 Hz this is 220 samples with a hop of 110, so a click near the faded edge of one
    // window falls near the middle of the next.
    const int window = static_cast<int> (rate * 0.005), hop = window / 2;
    double worst = 0.0;
    for (int start = static_cast<int> (rate * 0.05); start + window <= static_cast<int> (signal.size()); start += hop)
    {
        std::vector<float> w (static_cast<size_t> (window));
        for (int n = 0; n < window; ++n)
        {
            // The half-sample offset makes the window symmetric about its centre.
            const double u = 2.0 * M_PI * (n + 0.5) / window;
            w[static_cast<size_t> (n)] = signal[static_cast<size_t> (start + n)]
                                         * static_cast<float> (0.35875 - 0.48829 * std::cos (u) + 0.14128 * std::cos (2.0 * u) - 0.01168 * std::cos (3.0 * u));
        }
        double high = 0.0, all = 0.0;
        // Bins are rate / window apart, about 200 Hz at 44100. DC is skipped, and the first bin
        // counted as high is k = 25, at 5011 Hz.
        for (int k = 1; k < window / 2; ++k)
        {
            const double e = std::norm (spectrum (w, k * rate / window, rate));
            all += e;
            if (k * rate / window > 5000.0)
                high += e;
        }
        // Keeping the maximum rather than the mean lets one short click decide the result. A
        // silent window gives 0 / 0, and with worst as the first argument std::max then keeps the
        // earlier value.
        worst = std::max (worst, high / all);
    }
    return worst;
}

TEST (BinauralRenderer, FastOrbitIsAsCleanAsASmoothedControlChange)
{
    constexpr double rate = 44100.0;
    const int length = static_cast<int> (rate * 0.6);

    // A 2 Hz orbit at the edge of the field.
    std::vector<Position> orbit;
    // The source turns 0.016 degrees per sample and makes 1.2 turns in all, so it passes every
    // azimuth, including the wrap at the front.
    for (int n = 0; n < length; ++n)
        orbit.push_back (towards (360.0 * std::fmod (2.0 * n / rate, 1.0)));

    // Both tones lie below the 5 kHz limit, so energy above it comes from window leakage or from
    // the changing filters.
    for (const double tone : { 700.0, 3000.0 })
    {
        std::vector<float> input (static_cast<size_t> (length));
        for (int n = 0; n < length; ++n)
            input[static_cast<size_t> (n)] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * tone * n / rate));

        BinauralRig rig (rate);
        const auto out = rig.render (input, orbit);

        // The reference: the same tone through a 30 ms linear gain ramp from 1 to 0.5.
        std::vector<float> ramped = input;
        const int rampStart = static_cast<int> (rate * 0.2), rampLength = static_cast<int> (rate * 0.03);
        // The factor falls over 1323 samples, and the minimum then holds it at 0.5 to the end.
        for (int n = rampStart; n < length; ++n)
            ramped[static_cast<size_t> (n)] *= 1.0f - 0.5f * std::min (1.0f, static_cast<float> (n - rampStart) / static_cast<float> (rampLength));

        const double reference = worstHighBandShare (ramped, rate);
        // The bound is relative because the share depends on the tone. Twice the energy share
        // allows 3 dB more than the plain gain ramp.
        EXPECT_LT (worstHighBandShare (out.left, rate), 2.0 * reference) << tone << " Hz";
        EXPECT_LT (worstHighBandShare (out.right, rate), 2.0 * reference) << tone << " Hz";
    }
}

TEST (BinauralRenderer, OutputDoesNotDependOnTheBlockSize)
{
    std::vector<float> input (6000);
    // A fixed seed repeats the same noise on each run.
    juce::Random random (7);
    for (auto& v : input)
        v = random.nextFloat() - 0.5f;
    std::vector<Position> path;
    // The source turns by 0.05 degrees per sample, 300 degrees in all, while its radius grows from
    // 0.1 to almost 1. Filters and delays therefore keep changing throughout.
    for (size_t n = 0; n < input.size(); ++n)
        path.push_back (towards (n * 0.05, 0.1 + 0.9 * static_cast<double> (n) / static_cast<double> (input.size())));

    // Each block size needs its own renderer, since the state left by one run would alter the
    // next.
    BinauralRig whole (48000.0), single (48000.0), odd (48000.0);
    const auto a = whole.render (input, path, 0.8f, 4096);
    const auto b = single.render (input, path, 0.8f, 1);
    // 37 does not divide 6000, so the last of the 163 calls holds only 6 samples. Exact equality
    // requires filter updates to follow the samples processed, not the start of a call.
    const auto c = odd.render (input, path, 0.8f, 37);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_EQ (a.left, c.left);
    EXPECT_EQ (a.right, c.right);
    EXPECT_EQ (a.delayLeft, b.delayLeft);
    EXPECT_EQ (a.delayRight, c.delayRight);

    // The run's delays trail the per-sample look-up by up to two updates of the path.
    const auto& set = *whole.prepared;
    const int trail = 2 * whole.renderer.getUpdateInterval();
    // Starting at trail keeps the window below from reaching before the first sample.
    for (int n = trail; n < static_cast<int> (input.size()); n += 97)
    {
        float low = 1.0e9f, high = -1.0e9f;
        for (int m = n - trail; m <= n; ++m)
        {
            const auto d = BinauralRenderer::interauralDelays (set, path[static_cast<size_t> (m)].x, path[static_cast<size_t> (m)].y, 0.8f);
            // The difference puts both ears' delays into one signed number, which moves smoothly
            // as the source crosses from one side to the other.
            low = std::min (low, d.left - d.right);
            high = std::max (high, d.left - d.right);
        }
        const float run = a.delayLeft[static_cast<size_t> (n)] - a.delayRight[static_cast<size_t> (n)];
        // The run may lag the path, so its delay only has to lie within the range the look-up took
        // over the last two updates.
        EXPECT_GE (run, low - 1.0e-3f) << n;
        EXPECT_LE (run, high + 1.0e-3f) << n;
    }
}

TEST (BinauralRenderer, NeighboursAndAzimuthsWrapAroundTheCircle)
{
    // A coarse set whose first measurement is not at the front.
    HrtfSet set;
    set.sampleRate = 48000.0;
    set.length = 4;
    set.azimuths = { 10.0f, 100.0f, 200.0f, 300.0f };
    set.interauralDelays = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Four directions of four samples each need 16 values per ear. They can be silent because only
    // the azimuths matter here.
    set.left.assign (16, 0.0f);
    set.right.assign (16, 0.0f);
    const auto prepared = PreparedHrtf::make (set, 48000.0);
    ASSERT_NE (prepared, nullptr);

    struct Case
    {
        float azimuth;
        int first, second;
        // The share of the second neighbour. At 5 degrees the pair is 300 and 10, a gap of 70
        // across the front, and 5 lies 65 past 300, giving 65 / 70. Exactly on a measurement the
        // weight is 0.
        float weight;
    };
    for (const auto& c : { Case { 5.0f, 3, 0, 65.0f / 70.0f }, Case { 10.0f, 0, 1, 0.0f }, Case { 55.0f, 0, 1, 0.5f },
                           Case { 299.0f, 2, 3, 0.99f }, Case { 359.9f, 3, 0, 59.9f / 70.0f } })
    {
        const auto n = prepared->neighboursOf (c.azimuth);
        EXPECT_EQ (n.first, c.first) << c.azimuth;
        EXPECT_EQ (n.second, c.second) << c.azimuth;
        EXPECT_NEAR (n.weight, c.weight, 1.0e-5f) << c.azimuth;
    }

    for (double degrees = 0.0; degrees < 360.0; degrees += 0.37)
    {
        const auto p = towards (degrees, 0.3);
        // std::remainder folds the difference into -180 to 180, so 359.9999 against 0 counts as a
        // tiny error, not a full turn. The radius of 0.3 shows that the azimuth does not depend on
        // distance.
        const double error = std::remainder (fieldAzimuth (p.x, p.y) - degrees, 360.0);
        ASSERT_LT (std::abs (error), 1.0e-3) << degrees;
    }
    // The centre has no direction, so it counts as the front.
    EXPECT_EQ (fieldAzimuth (0.0f, 0.0f), 0.0f);
    // A coordinate that is not a number also gives the front, so it does not carry on into the
    // azimuth.
    EXPECT_EQ (fieldAzimuth (std::nanf (""), 1.0f), 0.0f);
}

} // namespace
} // namespace Tavi::BinauralTesting
