/*
 * Checks the spatial engine by its output: impulses, tones, noise and silence go through an
 * EngineRig, and the result is measured for gain, delay, pitch, energy or exact equality. For a
 * source that stands still, stillSource computes the expected gain and delay per ear,
 * StillSourceRig sets the source up and expectEar compares the two. Tests of steady behaviour
 * settle the rig before rendering, since a setting still on its ramp would blur the measurement.
 * Sample counts in the audio tests are written for 48 kHz, where 96 samples are 2 ms.
 */
#include "EngineRig.h"

#include "engine/OutputStage.h"

#include <gtest/gtest.h>

namespace Tavi::EngineTesting
{
namespace
{

// What one still source does to an impulse at 0 Hz, ear by ear: its gain and group delay.
struct Ear
{
    double gain, delay;
};

struct EarPair
{
    Ear left, right;
};

// A second, independent statement of the renderer's formulas, so a change of a constant in the
// engine has to be made here too. In front at (0, 1) with depth 1 and no doppler: the pan angle is
// 45 degrees, the level (1 - 0.18) x 1.18 = 0.9676, and each ear gets 0.7071 x 0.9676 = 0.684.
EarPair stillSource (double x, double y, double depth, double doppler, double fs = defaultSampleRate)
{
    const double r = std::hypot (x, y);
    // x from -1 to 1 maps to 0 to 90 degrees, so cosine and sine keep the summed power constant
    // and hard right leaves the left ear at 0.
    const double phi = (x * 0.5 + 0.5) * M_PI / 2.0;
    // At most 0.68 ms between the ears: 32.64 samples at 48 kHz and full depth. With x = 0.6 the
    // left ear is 0.6 x 32.64 = 19.6 samples later.
    const double itd = fs * 0.00068 * depth;
    // 2 ms are there at any setting; doppler adds up to 12.5 ms at radius 1, which makes 14.5 ms
    // or 696 samples at 48 kHz.
    const double distance = (doppler * 12.5 * r + 2.0) * 0.001 * fs;
    const double behind = std::clamp (-y, 0.0, 1.0);
    // The clamp is reached behind the listener: at (-0.6, -0.8) with depth 1 the sum is 0.35 +
    // 0.68 = 1.03 and counts as 1.
    const double X = std::clamp (0.35 * depth * r + 0.85 * depth * behind, 0.0, 1.0);
    // The cutoff falls from 18500 Hz at X = 0 to 0.24 x 18500 = 4440 Hz at X = 1.
    const double kDistance = std::exp (-2.0 * M_PI * 18500.0 * std::pow (0.24, X) / fs);
    const double level = (1.0 - 0.18 * depth * r - 0.1 * depth * behind) * 1.18;

    // farness is positive for the ear turned away from the source, and the near ear's negative
    // value counts as 0: that ear gets no interaural delay and keeps its shadow cutoff at 18000
    // Hz. The two low-passes enter the delay but not the gain, because they pass 0 Hz unchanged.
    auto ear = [&] (double panGain, double farness) {
        const double kShadow = std::exp (-2.0 * M_PI * 18000.0 * std::pow (0.16, std::max (0.0, farness) * depth) / fs);
        return Ear { panGain * level,
                     std::max (0.0, farness) * itd + 2.5 + distance + onePoleDelay (kShadow) + onePoleDelay (kDistance) };
    };
    return { ear (std::cos (phi), x), ear (std::sin (phi), -x) };
}

// A settled still source in MANUAL mode.
struct StillSourceRig : EngineRig
{
    // Settles once, at the end. A test that changes a ramped setting afterwards and needs its
    // final value must settle again.
    StillSourceRig (float x, float y, float depth, float doppler, bool dual = false)
    {
        settings.mode = 5;
        settings.manualX = x;
        settings.manualY = y;
        settings.depth = depth;
        settings.doppler = doppler;
        settings.dualMode = dual;
        settle();
    }
};

// The sum of an impulse response is its gain at 0 Hz and its centroid is its group delay there, so
// two numbers describe an ear without comparing waveforms.
void expectEar (const std::vector<float>& h, Ear expected, const std::string& what)
{
    EXPECT_NEAR (sum (h), expected.gain, 2.0e-4) << what;
    // The centroid of a nearly silent ear says nothing: hard right leaves the left ear a gain of
    // 0, so its delay is not checked.
    if (std::abs (expected.gain) > 1.0e-3)
    {
        EXPECT_NEAR (centroid (h), expected.delay, 0.02) << what;
    }
}

TEST (SpatialRenderer, StillSourceImpulseHasThePanGainsAndDelays)
{
    struct Case
    {
        float x, y, depth, doppler;
        float inputRight; // 1: mono input, 0: left input only
        const char* what;
    };
    const Case cases[] {
        { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "in front, full depth: 2 ms + 2.5 samples, 0.684 each side" },
        { 0.6f, 0.8f, 1.0f, 0.0f, 1.0f, "front right: left ear later and darker" },
        { -0.6f, 0.8f, 1.0f, 0.0f, 1.0f, "front left: right ear later and darker" },
        { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, "hard right: nothing on the left" },
        { 0.0f, -1.0f, 1.0f, 0.0f, 1.0f, "behind: darker and quieter" },
        { 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "doppler 1 at the edge: 14.5 ms" },
        { 0.3f, 0.2f, 0.5f, 0.5f, 1.0f, "inside the field, half depth and doppler" },
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, "centre, no depth: plain 2 ms" },
    };

    for (const auto& c : cases)
    {
        StillSourceRig rig (c.x, c.y, c.depth, c.doppler);
        // 2048 samples leave room for the longest delay in the table, about 700 samples, and the
        // tails of the low-passes.
        const auto out = rig.render (impulse (2048, 1.0f, c.inputRight));
        const auto expected = stillSource (c.x, c.y, c.depth, c.doppler);
        expectEar (out.left, expected.left, std::string (c.what) + " (left)");
        expectEar (out.right, expected.right, std::string (c.what) + " (right)");

        // Exact zero is expected, not just a small value: the 2 ms delay lies in front of each ear
        // whatever the case.
        for (size_t i = 0; i < 96; ++i)
            ASSERT_EQ (out.left[i], 0.0f) << c.what << ": nothing before the 2 ms delay, sample " << i;
    }

    // The mono case in front is the same on both sides.
    StillSourceRig front (0.0f, 1.0f, 1.0f, 0.0f);
    const auto out = front.render (impulse (512));
    for (size_t i = 0; i < out.left.size(); ++i)
        EXPECT_NEAR (out.left[i], out.right[i], 1.0e-6f * (1.0f + std::abs (out.left[i])));
    // cos 45 degrees x 0.82 x 1.18 = 0.6842, written as a number so that an error in stillSource
    // cannot hide here.
    EXPECT_NEAR (sum (out.left), 0.6842, 1.0e-3);
}

TEST (SpatialRenderer, DepthNarrowsTheStereoInput)
{
    // Left input only, source in front: mid 0.5 and side 0.5 (1 - 0.45 depth) split over the ears.
    for (const float depth : { 0.0f, 0.5f, 1.0f })
    {
        StillSourceRig rig (0.0f, 1.0f, depth, 0.0f);
        const auto out = rig.render (impulse (2048, 1.0f, 0.0f));
        const auto ears = stillSource (0.0, 1.0, depth, 0.0);
        // At depth 1 the side is 0.275: the left ear gets 0.775 and the right 0.225 of its gain.
        // At depth 0 the side equals the mid, so the right ear gets nothing.
        const double side = 0.5 * (1.0 - 0.45 * depth);
        EXPECT_NEAR (sum (out.left), ears.left.gain * (0.5 + side), 2.0e-4) << depth;
        EXPECT_NEAR (sum (out.right), ears.right.gain * (0.5 - side), 2.0e-4) << depth;
    }
}

TEST (SpatialRenderer, DopplerShiftsPitchOnlyWhileTheDistanceChanges)
{
    // Doppler comes from the change of the distance delay, so the test moves the radius while the
    // source orbits and compares with an orbit of constant radius, which must leave the pitch
    // alone.
    auto measure = [] (bool sweepRadius) {
        EngineRig rig;
        rig.settings.mode = 0;
        rig.settings.freeHz = 1.0f;
        rig.settings.radius = sweepRadius ? 0.2f : 1.0f;
        rig.settings.doppler = 1.0f;
        rig.settle();

        const int length = 48000;
        const auto out = rig.render (sine (length, 1000.0, 0.5f, 0.5f), 64, [&] (int start) {
            // The radius grows in steps of 0.8 x 64 / 48000, about 0.001 per block, and the engine
            // has to smooth them into a steady glide.
            if (sweepRadius)
                rig.settings.radius = 0.2f + 0.8f * static_cast<float> (start) / static_cast<float> (length);
        });
        // The orbit pans the tone from side to side, and a single ear falls silent at the far
        // side. The sum of both keeps a tone to count crossings on throughout the turn.
        std::vector<float> both (out.left.size());
        for (size_t i = 0; i < both.size(); ++i)
            both[i] = out.left[i] + out.right[i];
        // The measurement starts after 0.25 s, when the delays have filled and the glide is
        // steady.
        return zeroCrossingFrequency (both, 12000, 36000);
    };

    EXPECT_NEAR (measure (false), 1000.0, 0.2) << "constant radius: constant 14.5 ms";
    // The distance delay grows by 12.5 ms x 0.8 per second: 1 % lower.
    EXPECT_NEAR (measure (true), 990.0, 0.5) << "growing radius";
}

TEST (SpatialRenderer, MixZeroAndBypassGiveTheInputBackExactlyAtAnyLevel)
{
    // Both levels lie above the limiter's knee at 0.98, so an exact match also shows that the dry
    // signal does not pass through the soft limit: 0.99 would come out as about 0.9892.
    for (const float level : { 0.99f, 4.0f })
    for (const bool dual : { false, true })
    {
        EngineRig rig;
        rig.settings.mode = 0;
        rig.settings.depth = 1.0f;
        rig.settings.doppler = 1.0f;
        rig.settings.air = 1.0f;
        rig.settings.monoBassHz = 110.0f;
        rig.settings.dualMode = dual;
        rig.settings.mix = 0.0f;
        rig.settle();

        const auto input = noise (9600, level);
        auto out = rig.render (input);
        EXPECT_EQ (out.left, input.left) << "mix 0, dual " << dual << ", level " << level;
        EXPECT_EQ (out.right, input.right) << "mix 0, dual " << dual << ", level " << level;

        // Fully wet, then bypass: a 15 ms cross-fade back to the input, which then comes back exactly.
        rig.settings.mix = 1.0f;
        // This render brings mix up to fully wet before bypass is switched on, so the fade below
        // starts from the processed sound.
        rig.render (input);
        rig.settings.bypass = true;
        out = rig.render (input);
        EXPECT_NE (out.left[100], input.left[100]) << "still fading";
        // 720 samples are 15 ms at 48 kHz. From there on the match must be exact, with no
        // remainder of the wet signal.
        for (size_t i = 720; i < input.left.size(); ++i)
        {
            ASSERT_EQ (out.left[i], input.left[i]) << "bypassed after 15 ms, sample " << i << ", level " << level;
            ASSERT_EQ (out.right[i], input.right[i]) << "bypassed after 15 ms, sample " << i << ", level " << level;
        }
    }
}

TEST (SpatialRenderer, MonoBassKeepsTheLowsCentredAndOutOfTheDelayLines)
{
    // Source hard right, so without a crossover the left output is silent.
    struct Case
    {
        float monoBassHz;
        bool crossover;
    };
    // 20 Hz and 0 Hz both have to behave as no crossover at all.
    for (const auto& c : { Case { 110.0f, true }, Case { 20.0f, false }, Case { 0.0f, false } })
    {
        StillSourceRig rig (1.0f, 0.0f, 0.0f, 0.0f);
        rig.settings.monoBassHz = c.monoBassHz;
        rig.settings.mix = 1.0f;
        const auto out = rig.render (impulse (8192));

        if (c.crossover)
        {
            // All of 0 Hz is bass: full level on both sides, not panned.
            EXPECT_NEAR (sum (out.left), 1.0, 1.0e-3);
            // The result is 1.0 and not 1.18, because the high-pass blocks 0 Hz: the panned path
            // with its make-up gain adds nothing to the sum.
            EXPECT_NEAR (sum (out.right), 1.0, 1.0e-3);
            // Before the delayed highs arrive, both sides carry the same bass, undelayed.
            EXPECT_GT (energy (out.left, 0, 96), 1.0e-6);
            // The first 96 samples are free of the panned highs, so any difference between the
            // sides would come from the bass path.
            for (size_t i = 0; i < 96; ++i)
                ASSERT_EQ (out.left[i], out.right[i]) << i;
            // The left side is the bass alone: the Linkwitz-Riley low-pass's own delay (2 sqrt2 / w0), no 2 ms line.
            EXPECT_NEAR (centroid (out.left), 2.0 * std::sqrt (2.0) * defaultSampleRate / (2.0 * M_PI * 110.0), 3.0);
        }
        else
        {
            EXPECT_LT (std::abs (sum (out.left)), 1.0e-5) << c.monoBassHz;
            // Hard right at depth 0 the pan gain is 1 and no distance loss applies, which leaves
            // the factor 1.18.
            EXPECT_NEAR (sum (out.right), 1.18, 2.0e-4) << c.monoBassHz;
            EXPECT_EQ (energy (out.right, 0, 96), 0.0) << c.monoBassHz;
        }
    }

    // A 40 Hz tone on the left input only comes out the same on both sides.
    StillSourceRig rig (1.0f, 0.0f, 0.0f, 0.0f);
    rig.settings.monoBassHz = 110.0f;
    const auto out = rig.render (sine (48000, 40.0, 0.8f, 0.0f));
    // The first half second is left out, so filter settling does not count. The remaining 24000
    // samples are what the level check below divides by.
    const double l = energy (out.left, 24000), r = energy (out.right, 24000);
    // The loose tolerance leaves room for the little of the tone that passes the high-pass and is
    // panned to the right only.
    EXPECT_NEAR (std::sqrt (r / l), 1.0, 0.05);
    // Left input alone gives a mono level of 0.8 / 2 = 0.4. The low-pass at 110 Hz passes 1 / (1 +
    // (40 / 110)^4) = 0.98 of a 40 Hz tone, and the square root of 2 turns the peak into RMS:
    // about 0.277.
    EXPECT_NEAR (std::sqrt (l / 24000.0), 0.4 * 0.98 / std::sqrt (2.0), 0.01) << "half the tone, as mono bass";
}

TEST (SpatialRenderer, DualModeRendersEachInputFromItsOwnSource)
{
    // Source A at (0.6, 0.8) from the left input, source B at (-0.6, -0.8) from the right.
    struct Case
    {
        float inLeft, inRight;
        double sourceX, sourceY;
        const char* what;
    };
    const Case cases[] {
        { 1.0f, 0.0f, 0.6, 0.8, "left input: source A only" },
        { 0.0f, 1.0f, -0.6, -0.8, "right input: source B only, mirrored" },
    };

    for (const auto& c : cases)
    {
        StillSourceRig rig (0.6f, 0.8f, 1.0f, 0.0f, true);
        const auto out = rig.render (impulse (2048, c.inLeft, c.inRight));
        // The side narrowing of single mode does not enter here: each input reaches its source in
        // full, even at depth 1.
        auto expected = stillSource (c.sourceX, c.sourceY, 1.0, 0.0);
        // In dual mode each source is scaled by 0.72. For source B the left ear's gain is 0.951 x
        // 0.8732 x 0.72 = 0.598.
        expected.left.gain *= 0.72;
        expected.right.gain *= 0.72;
        expectEar (out.left, expected.left, std::string (c.what) + " (left)");
        expectEar (out.right, expected.right, std::string (c.what) + " (right)");
    }
}

TEST (SpatialRenderer, DistanceAirAddsLateReflectionsOnly)
{
    auto renderWithAir = [] (float air) {
        StillSourceRig rig (0.0f, 1.0f, 0.0f, 0.0f);
        rig.settings.air = air;
        // The constructor settled with the old air value, so the rig settles again and the impulse
        // meets the final one.
        rig.settle();
        return rig.render (impulse (48000));
    };
    const auto dry = renderWithAir (0.0f);
    const auto wet = renderWithAir (1.0f);

    // By sample 300 the direct sound has passed and its low-pass tails, which shrink about tenfold
    // per sample, have reached exact zero.
    EXPECT_EQ (energy (dry.left, 300), 0.0) << "air 0: no reflections at all";
    EXPECT_EQ (energy (dry.right, 300), 0.0);

    // The first reflection needs the direct sound (2 ms) plus the shortest line (9.7 ms).
    for (size_t i = 0; i < 96 + 466; ++i)
        ASSERT_EQ (wet.left[i], dry.left[i]) << i;
    // The search starts at sample 562, the earliest a reflection can arrive.
    EXPECT_GT (energy (wet.left, 96 + 466, 2000), 1.0e-4);
    EXPECT_GT (energy (wet.right, 96 + 466, 2000), 1.0e-4);

    // It rings down and stays stable.
    EXPECT_LT (energy (wet.left, 24000), 1.0e-6 * energy (wet.left, 500, 5000));
}

TEST (SpatialRenderer, DistanceAirFadesOutAndStartsAgainFromSilence)
{
    StillSourceRig rig (0.0f, 1.0f, 0.0f, 0.0f);
    rig.settings.air = 1.0f;
    rig.settle();
    rig.render (impulse (2400));

    // Air to 0: its 30 ms ramp, then the network's 20 ms fade-out, then nothing.
    rig.settings.air = 0.0f;
    // 4800 samples are 100 ms, enough for both stages: the ramp ends at sample 1440 and the fade
    // 960 samples later, at 2400.
    const Stereo silence { std::vector<float> (4800), std::vector<float> (4800) };
    const auto off = rig.render (silence);
    EXPECT_GT (energy (off.left, 0, 1000), 0.0) << "rings on while air ramps down";
    EXPECT_GT (energy (off.left, 1440, 2400), 0.0) << "and while the output fades";
    EXPECT_EQ (energy (off.left, 2400), 0.0) << "silent once faded";

    // Air back: the old ring does not come back.
    rig.settings.air = 1.0f;
    // The input is silent, so a sound here could only come from what the network still held. Exact
    // zero shows that its lines were cleared and not merely muted.
    const auto back = rig.render (silence);
    EXPECT_EQ (energy (back.left), 0.0);
    EXPECT_EQ (energy (back.right), 0.0);
}

TEST (SpatialRenderer, SoftLimitIsTheIdentityUpToTheKneeThenRisesToFullScale)
{
    // The curve itself: identity to 0.98, continuous with slope 1 there, rising, never above 1.
    float previousX = 0.0f, previous = 0.0f;
    // Steps of 0.00005 pass the knee closely enough for the slope test to catch a jump there.
    for (int i = 0; i <= 200000; ++i)
    {
        const float x = (float) i * 5.0e-5f; // 0 ... 10
        const float y = OutputStage::softLimit (x);
        if (x <= 0.98f)
        {
            ASSERT_EQ (y, x) << x;
        }
        ASSERT_GE (y, previous) << x;
        // The slope may not exceed 1, with 0.01 % left for rounding. Together with the test above,
        // the curve never falls and never expands.
        ASSERT_LE (y - previous, (x - previousX) * 1.0001f) << "no jump at " << x;
        ASSERT_LE (y, 1.0f) << x;
        // Negative input has to mirror positive input exactly, so the limiter adds no offset.
        ASSERT_EQ (OutputStage::softLimit (-x), -y) << x;
        previousX = x;
        previous = y;
    }
    // Half of the 0.02 above the knee goes through tanh (0.5) = 0.462, which gives 0.98924.
    EXPECT_NEAR (OutputStage::softLimit (0.99f), 0.98f + 0.02f * std::tanh (0.5f), 1.0e-6f);
    EXPECT_EQ (OutputStage::softLimit (1.0e30f), 1.0f);

    // A tone rising through the knee, fully wet: its cycle peaks never drop and never pass 1.
    StillSourceRig rig (0.0f, 1.0f, 0.0f, 0.0f);
    const int length = 96000;
    Stereo ramp { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    // The amplitude grows from 0 to 3 over 2 s. In front at depth 0 each ear gets 0.834 of it, so
    // the knee is reached at an amplitude of about 1.17 and the last cycles drive the curve at
    // about 2.5.
    for (int i = 0; i < length; ++i)
        ramp.left[(size_t) i] = ramp.right[(size_t) i] = (float) (3.0 * i / length * std::sin (2.0 * M_PI * 100.0 * i / defaultSampleRate));
    const auto out = rig.render (ramp);
    float lastPeak = 0.0f;
    // 480 samples are one cycle of 100 Hz, so each step holds one positive crest. The first cycle
    // is skipped as the delay has not yet passed.
    for (size_t start = 480; start + 480 <= out.left.size(); start += 480)
    {
        const float peak = *std::max_element (out.left.begin() + (std::ptrdiff_t) start, out.left.begin() + (std::ptrdiff_t) start + 480);
        ASSERT_GE (peak, lastPeak) << "cycle from " << start;
        ASSERT_LE (peak, 1.0f) << "cycle from " << start;
        lastPeak = peak;
    }
    EXPECT_GT (lastPeak, 0.999f) << "the tone reached far into the knee";

    // Heavy settings and a very loud input stay within full scale.
    EngineRig heavy;
    heavy.settings.mode = 0;
    heavy.settings.freeHz = 5.0f;
    heavy.settings.depth = 1.0f;
    heavy.settings.doppler = 1.0f;
    heavy.settings.air = 1.0f;
    heavy.settings.monoBassHz = 110.0f;
    heavy.settings.dualMode = true;
    heavy.settle();
    const auto loud = heavy.render (noise (48000, 8.0f));
    float peak = 0.0f;
    for (size_t i = 0; i < loud.left.size(); ++i)
        peak = std::max ({ peak, std::abs (loud.left[i]), std::abs (loud.right[i]) });
    EXPECT_LE (peak, 1.0f);
    // A peak above the knee shows that the limiter was at work, so the bound above was really put
    // to the test.
    EXPECT_GT (peak, 0.98f);
}

TEST (SpatialRenderer, PeaksHoldAndDecay)
{
    EngineRig rig;
    rig.settings.mix = 0.0f;
    rig.settle();
    rig.render (Stereo { std::vector<float> (480, 0.5f), std::vector<float> (480, -0.25f) });
    // Peaks are of the absolute value: -0.25 on the right reads as 0.25.
    EXPECT_EQ (EngineReadout::load (rig.readout.peakLeft), 0.5f);
    EXPECT_EQ (EngineReadout::load (rig.readout.peakRight), 0.25f);

    // 140 ms of silence in one block: down by e.
    rig.render (Stereo { std::vector<float> (6720), std::vector<float> (6720) }, 6720);
    // The whole 6720 samples go in as one block, so the decay is a single step: 0.5 falls to 0.184
    // and 0.25 to 0.092.
    EXPECT_NEAR (EngineReadout::load (rig.readout.peakLeft), 0.5f * std::exp (-1.0f), 1.0e-4f);
    EXPECT_NEAR (EngineReadout::load (rig.readout.peakRight), 0.25f * std::exp (-1.0f), 1.0e-4f);

    rig.render (Stereo { std::vector<float> (480, 3.0f), std::vector<float> (480, 3.0f) });
    EXPECT_EQ (EngineReadout::load (rig.readout.peakLeft), 1.0f) << "clamped to 1";
}

TEST (SpatialRenderer, EmptyBlocksChangeNothing)
{
    // Two rigs with the same history; only one of them gets the empty blocks, and any trace these
    // leave shows up as a difference later.
    EngineRig touched, untouched;
    for (auto* rig : { &touched, &untouched })
    {
        rig->settings.mode = 0;
        rig->settings.air = 0.5f;
        rig->render (noise (4800, 0.5f));
    }

    // 42 is a value the engine would not publish itself, so finding it afterwards shows that the
    // readouts were not written.
    EngineReadout::store (touched.readout.sourceX, 42.0f);
    EngineReadout::store (touched.readout.peakLeft, 42.0f);
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    touched.process (noSamples);
    touched.process (noChannels);
    EXPECT_EQ (EngineReadout::load (touched.readout.sourceX), 42.0f);
    EXPECT_EQ (EngineReadout::load (touched.readout.peakLeft), 42.0f);

    const auto more = noise (4800, 0.5f, 7);
    const auto a = touched.render (more), b = untouched.render (more);
    // Equality sample by sample also covers hidden state: ramps, motion phase, delay lines and the
    // air network must stand where they stood.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (SpatialRenderer, MonoBufferRendersTheRightSideFromTheLeft)
{
    EngineRig stereo, mono;
    for (auto* rig : { &stereo, &mono })
    {
        rig->settings.mode = 0;
        rig->settings.depth = 1.0f;
        rig->settings.air = 0.5f;
        rig->settings.monoBassHz = 110.0f;
        rig->settle();
    }
    const auto input = noise (4096, 0.5f);
    // Rendered as one block of 4096, like the mono buffer below, so anything that advances per
    // block advances alike in both rigs.
    const auto both = stereo.render ({ input.left, input.left }, 4096);

    juce::AudioBuffer<float> buffer (1, 4096);
    std::copy (input.left.begin(), input.left.end(), buffer.getWritePointer (0));
    mono.process (buffer);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (buffer.getSample (0, i), both.left[static_cast<size_t> (i)]) << i;
    // The right side has no channel to go to in the mono buffer, but its peak is still measured
    // and published.
    EXPECT_EQ (EngineReadout::load (mono.readout.peakRight), EngineReadout::load (stereo.readout.peakRight));
    EXPECT_GT (EngineReadout::load (mono.readout.peakRight), 0.0f);
}

TEST (SpatialRenderer, ResetClearsTheAudioHistory)
{
    EngineRig rig;
    rig.settings.mode = 0;
    rig.settings.doppler = 1.0f;
    rig.settings.air = 1.0f;
    rig.settings.monoBassHz = 110.0f;
    rig.settings.dualMode = true;
    // Fills the delay lines, crossover and air network, so that the reset has something to clear
    // in each.
    rig.render (noise (9600, 0.5f));
    rig.engine.reset();
    // With silent input, whatever is heard after the reset would have to be history.
    const auto out = rig.render (Stereo { std::vector<float> (4800), std::vector<float> (4800) });
    EXPECT_EQ (energy (out.left), 0.0);
    EXPECT_EQ (energy (out.right), 0.0);
    EXPECT_EQ (EngineReadout::load (rig.readout.peakLeft), 0.0f);
}

TEST (SpatialRenderer, NonFiniteInputDoesNotPoisonTheEngine)
{
    EngineRig rig;
    rig.settings.mode = 0;
    rig.settings.air = 1.0f;
    rig.settings.monoBassHz = 110.0f;
    rig.settle();
    auto input = noise (9600, 0.5f);
    // One value of each kind, away from the start. The filters and the air network feed back, so a
    // single NaN let in would stay in their state and spoil the later samples too.
    input.left[100] = std::numeric_limits<float>::quiet_NaN();
    input.right[200] = std::numeric_limits<float>::infinity();
    input.left[300] = -std::numeric_limits<float>::infinity();
    const auto out = rig.render (input);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i])) << i;
        ASSERT_TRUE (std::isfinite (out.right[i])) << i;
    }
    // The input level is followed apart from the audio path and keeps state of its own, so it is
    // checked separately.
    EXPECT_TRUE (std::isfinite (EngineReadout::load (rig.readout.inputLevel)));
}

TEST (SpatialEngine, SampleRateAndBufferSizes)
{
    // The rate asked for, the rate the engine settles on, and the buffer lengths that follow from
    // the latter.
    struct Case
    {
        double requested, used;
        int lineSize;
        int reflections[4];
    };
    // The reflection lengths are 9.7, 15.3, 23.1 and 32.9 ms rounded to whole samples: at 44.1 kHz
    // 427.8 gives 428, at 96 kHz 931.2 gives 931. The line size is a power of two in each row.
    const Case cases[] {
        { 48000.0, 48000.0, 4096, { 466, 734, 1109, 1579 } },
        { 44100.0, 44100.0, 4096, { 428, 675, 1019, 1451 } },
        { 88200.0, 88200.0, 8192, { 856, 1349, 2037, 2902 } },
        { 96000.0, 96000.0, 8192, { 931, 1469, 2218, 3158 } },
        { 192000.0, 192000.0, 16384, { 1862, 2938, 4435, 6317 } },
        { 384000.0, 384000.0, 32768, { 3725, 5875, 8870, 12634 } },
        { 8000.0, 8000.0, 1024, { 78, 122, 185, 263 } },
        { 8001.0, 8001.0, 1024, { 78, 122, 185, 263 } },
        { 2000.0, 8000.0, 1024, { 78, 122, 185, 263 } },     // below the range: its lower end
        { 0.0, 8000.0, 1024, { 78, 122, 185, 263 } },
        { 768000.0, 384000.0, 32768, { 3725, 5875, 8870, 12634 } }, // above: its upper end
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, 4096, { 466, 734, 1109, 1579 } },
    };
    for (const auto& c : cases)
    {
        SpatialEngine engine;
        engine.prepare (c.requested);
        EXPECT_EQ (engine.getSampleRate(), c.used) << c.requested;
        EXPECT_EQ (engine.getDelayLineSize(), c.lineSize) << c.requested;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (engine.getReflectionLength (i), c.reflections[i]) << c.requested << " line " << i;
    }
}

TEST (SpatialEngine, EveryRateRunsAsItself)
{
    // A free 1 Hz ORBIT circles once a second at the edges of the range, and the renderer's
    // delays are in milliseconds there too: a centred source with no doppler is 2 ms (and the
    // read's 2.5 samples) late.
    for (const double fs : { 8000.0, 384000.0 })
    {
        EngineRig rig (fs);
        rig.settings.mode = 0;
        rig.settle ((int) fs / 2);
        // The measured turn starts in front at (0, 1) and goes to the right, so a quarter of a
        // second ends at (1, 0). The other three quarters below complete the circle.
        const auto quarter = rig.positionAfter ((int) fs / 4, (int) fs / 100);
        EXPECT_NEAR (quarter.x, 1.0f, 1.0e-3f) << fs;
        EXPECT_NEAR (quarter.y, 0.0f, 1.0e-3f) << fs;
        const auto whole = rig.positionAfter ((int) fs * 3 / 4, (int) fs / 100);
        EXPECT_NEAR (whole.x, 0.0f, 1.0e-3f) << fs;
        EXPECT_NEAR (whole.y, 1.0f, 1.0e-3f) << fs;

        EngineRig still (fs);
        still.settings.manualY = 0.0f;
        still.settle ((int) fs / 2);
        const auto out = still.render (impulse ((int) fs / 20));
        const double delay = centroid (out.left);
        // 2 ms are 16 samples at 8 kHz and 768 at 384 kHz. The two low-passes are not in the
        // expected value: at 384 kHz they add about 5.8 samples, or 0.000015 s, which the
        // tolerance covers.
        EXPECT_NEAR (delay / fs, 0.002 + 2.5 / fs, 2.0e-5) << fs;
    }
}

TEST (SpatialEngine, FirstBlocksFadeInFromTheDrySignal)
{
    // A new engine's ramps start at 0: mix (and bypass gain) ramp up over 15 ms, so the output starts dry.
    EngineRig rig;
    rig.settings.mode = 0;
    rig.settings.monoBassHz = 110.0f;
    const auto input = noise (2048, 0.5f);
    const auto out = rig.render (input);
    EXPECT_NEAR (out.left[0], input.left[0], 1.0e-3f);
    EXPECT_NEAR (out.right[0], input.right[0], 1.0e-3f);
    // Sample 1500 is at 31 ms, past the 15 ms ramp, where the processed sound must have taken
    // over.
    EXPECT_GT (std::abs (out.left[1500] - input.left[1500]), 0.0f);
}

} // namespace
} // namespace Tavi::EngineTesting
