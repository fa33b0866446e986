/*
 * Checks where the engine puts the source over time, by rendering audio through an EngineRig and
 * comparing the position in its read-out with values worked out from formulas. A test changes
 * rig.settings, usually calls settle() so that earlier movement has died away, then renders a
 * known number of samples and reads the position. Expected phases are counted in cycles from 0 at
 * the end of settle(), unless the host position sets them. Most of the tests walk a table of cases
 * and build a new rig for each, so no state passes between cases.
 */
#include "EngineRig.h"

#include "engine/Trajectories.h"

#include <gtest/gtest.h>

namespace Tavi::EngineTesting
{
namespace
{

// At radius 1 and 1 Hz the source moves 2 * pi / 48000, about 0.00013, per sample, so this allows
// for a few samples of offset but not for a wrong rate.
constexpr float positionTolerance = 1.0e-3f;

// Phase 0 is in front at (0, radius), 0.25 is right at (radius, 0), 0.5 is behind and 0.75 is
// left.
FieldPosition orbitAt (double phase, float radius = 1.0f)
{
    return { static_cast<float> (std::sin (2.0 * M_PI * phase)) * radius,
             static_cast<float> (std::cos (2.0 * M_PI * phase)) * radius };
}

void expectNear (FieldPosition actual, FieldPosition expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR (actual.y, expected.y, tolerance) << what;
}

// A settled ORBIT of radius 1.
struct OrbitRig : EngineRig
{
    // Settling happens here, before a test sets sync, rate or direction, so those settings first
    // act in the blocks the test itself renders.
    OrbitRig()
    {
        settings.mode = 0;
        settings.radius = 1.0f;
        settle();
    }
};

TEST (MotionGenerator, HostLockSetsThePhaseAtEveryBlockStart)
{
    struct Case
    {
        int syncRate;
        double ppq;
        bool reverse;
        double expectedPhase;
        const char* what;
    };
    // The phase is ppq times the cycles per quarter note, without its whole part, and a reversed
    // run takes 1 minus that. Bar 9 gives 33 / 4 = 8.25, so 0.25; 4 Bars reversed gives 4 / 16 =
    // 0.25, so 0.75.
    const Case cases[] {
        { 5, 0.0, false, 0.0, "1 Bar at the song start: in front" },
        { 5, 1.0, false, 0.25, "1 Bar, one quarter in: hard right" },
        { 5, 1.0, true, 0.75, "reversed: hard left" },
        { 5, 2.0, false, 0.5, "half a bar: behind" },
        { 5, 33.0, false, 0.25, "a jump to bar 9 re-locks" },
        { 3, 2.125, false, 0.125, "1/4: one cycle per quarter note" },
        { 0, 0.3, false, 0.2, "1/16: four cycles per quarter note" },
        { 7, 4.0, true, 0.75, "4 Bars, reversed" },
        { 42, 1.0, false, 0.25, "an index above 8 is clamped to 8 Bars (1/32 cycle per quarter)" },
    };

    for (const auto& c : cases)
    {
        OrbitRig rig;
        rig.settings.sync = true;
        rig.settings.syncRate = c.syncRate;
        rig.settings.reverseDir = c.reverse;
        rig.isPlaying = true;
        rig.ppq = c.ppq;
        double expected = c.expectedPhase;
        // For this index the expected phase is worked out here in place of the table's: 1/32 cycle
        // per quarter note at ppq 1.0 is 0.03125.
        if (c.syncRate == 42)
            expected = std::fmod (0.03125 * c.ppq, 1.0);

        // Each one-sample block re-locks, so the source stays where the host position puts it.
        for (int block = 0; block < 3; ++block)
            expectNear (rig.positionAfter (1, 1), orbitAt (expected), positionTolerance, c.what);
    }
}

TEST (MotionGenerator, StoppedTransportRunsOnFreelyAtTheHostTempo)
{
    struct Case
    {
        double bpm;
        int syncRate;
        double seconds;
        double expectedPhase;
        const char* what;
    };
    // The phase is seconds * bpm / 60 * cycles per quarter note. 120 BPM at 1 Bar is 2 / 4 = 0.5
    // Hz, so 0.5 s gives 0.25. Taken as it stands, 400 BPM would give about 0.83 in the same time,
    // and 10 BPM about 0.02.
    const Case cases[] {
        { 120.0, 5, 0.5, 0.25, "1 Bar at 120 BPM: a circle in 2 s" },
        { 120.0, 5, 1.0, 0.5, "half way after 1 s" },
        { 120.0, 5, 2.0, 0.0, "full circle after 2 s" },
        { 60.0, 3, 0.25, 0.25, "1/4 at 60 BPM: 1 Hz" },
        { 400.0, 5, 0.5, 0.25, "a tempo above 300 runs at 120" },
        { 10.0, 5, 0.5, 0.25, "a tempo below 20 runs at 120" },
    };

    for (const auto& c : cases)
    {
        OrbitRig rig;
        rig.settings.sync = true;
        rig.settings.syncRate = c.syncRate;
        rig.bpm = c.bpm;
        rig.isPlaying = false;
        rig.ppq = 3.7; // ignored while stopped
        const int samples = static_cast<int> (c.seconds * defaultSampleRate);
        expectNear (rig.positionAfter (samples), orbitAt (c.expectedPhase), positionTolerance, c.what);
    }
}

TEST (MotionGenerator, FreeRateSetsThePeriod)
{
    struct Case
    {
        float freeHz;
        bool reverse;
        double seconds;
        double expectedPhase;
        const char* what;
    };
    // The phase is freeHz * seconds without its whole part. The clamped rows tell the two outcomes
    // apart: 100 Hz for 1/48 s would end near 0.08 instead of 0.25, and 0 Hz would not leave the
    // front.
    const Case cases[] {
        { 0.05f, false, 5.0, 0.25, "0.05 Hz: a quarter circle in 5 s" },
        { 0.05f, false, 20.0, 0.0, "0.05 Hz: a circle in 20 s" },
        { 12.0f, false, 1.0 / 48.0, 0.25, "12 Hz: a quarter circle in 1/48 s" },
        { 12.0f, false, 1.0, 0.0, "12 Hz: twelve circles a second" },
        { 1.0f, true, 0.25, 0.75, "reversed: front, left, back, right" },
        { 100.0f, false, 1.0 / 48.0, 0.25, "clamped to 12 Hz" },
        { 0.0f, false, 5.0, 0.25, "clamped to 0.05 Hz" },
    };

    for (const auto& c : cases)
    {
        OrbitRig rig;
        rig.settings.freeHz = c.freeHz;
        rig.settings.reverseDir = c.reverse;
        rig.isPlaying = true; // no effect with sync off
        rig.ppq = 1.0;
        // 1.0 / 48.0 has no exact binary value, so the product may fall just below 1000; rounding
        // keeps a plain cast from dropping a sample.
        const int samples = static_cast<int> (std::round (c.seconds * defaultSampleRate));
        // At 12 Hz one sample covers 2 * pi * 12 / 48000, about 0.0016, which is more than
        // positionTolerance, so the limit is wider here.
        expectNear (rig.positionAfter (samples), orbitAt (c.expectedPhase), 2.0e-3f, c.what);
    }
}

TEST (MotionGenerator, TrajectoryShapesFollowTheirFormulas)
{
    // A quarter and three eighths of a cycle at 1 Hz, radius 0.8, for each phase-driven mode.
    struct Case
    {
        int mode;
        double phase;
        FieldPosition expected;
        const char* what;
    };
    const float G = 0.8f;
    // Three eighths of a cycle is 135 degrees, so s is about 0.707 and still positive while the
    // source is on its way back from the right.
    const double q = 0.375, s = std::sin (2.0 * M_PI * q);
    // Radius scales both axes. FIGURE-8 runs y at twice the rate of x: at 0.375 the sine of 270
    // degrees is -1, so y is -0.76 * 0.8 = -0.608. PENDULUM takes y from s alone, so it is
    // furthest forward where s is 0, at 0.56 + 0.28 = 0.84 times the radius.
    const Case cases[] {
        { 0, q, orbitAt (q, G), "ORBIT" },
        { 1, q, { static_cast<float> (s) * G, static_cast<float> (std::sin (4.0 * M_PI * q)) * 0.76f * G }, "FIGURE-8" },
        { 1, 0.125, { static_cast<float> (std::sin (M_PI / 4.0)) * G, 0.76f * G }, "FIGURE-8 front swing" },
        { 2, q, { static_cast<float> (s) * G, static_cast<float> (std::cos (1.45 * s) * 0.56 + 0.28) * G }, "PENDULUM" },
        { 2, 0.5, { 0.0f, 0.84f * G }, "PENDULUM furthest forward mid-swing" },
        { 2, 0.25, { G, static_cast<float> (std::cos (1.45) * 0.56 + 0.28) * G }, "PENDULUM end of swing" },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.settings.mode = c.mode;
        rig.settings.radius = G;
        rig.settle();
        // At 1 Hz a phase equals a time in seconds, so 0.375 becomes 18000 samples.
        const int samples = static_cast<int> (std::round (c.phase * defaultSampleRate));
        expectNear (rig.positionAfter (samples), c.expected, positionTolerance, c.what);
    }
}

TEST (MotionGenerator, ManualModeIsPulledOntoTheCircleAndIgnoresRadiusAndReact)
{
    EngineRig rig;
    rig.settings.manualX = 0.9f;
    rig.settings.manualY = 0.9f;
    rig.settings.radius = 0.0f;
    rig.settings.reactOn = true;
    rig.settle();

    const auto loud = noise (48000, 0.9f);
    // (0.9, 0.9) lies about 1.27 from the centre, so it is scaled back to length 1, about 0.707 on
    // both axes. Radius 0 would pull the source to the centre and the loud noise would push it
    // about if either setting counted in this mode.
    rig.render (loud, 480, [&] (int start) {
        if (start % 4800 == 0)
        {
            const auto p = rig.sourcePosition();
            if (start > 0)
                expectNear (p, { 0.70710677f, 0.70710677f }, 1.0e-5f, "manual (0.9, 0.9)");
        }
    });
    // The last check inside the callback is at sample 43200; this one covers the end of the noise.
    expectNear (rig.sourcePosition(), { 0.70710677f, 0.70710677f }, 1.0e-5f, "manual (0.9, 0.9)");

    rig.settings.manualX = 1.7f; // clamped to 1
    rig.settings.manualY = 0.0f;
    expectNear (rig.positionAfter (4800), { 1.0f, 0.0f }, 1.0e-6f, "clamped manual position");
}

TEST (MotionGenerator, ManualOffsetMovesTheOtherModes)
{
    EngineRig rig;
    rig.settings.mode = 0;
    rig.settings.radius = 0.0f;
    rig.settings.manualX = 1.0f;
    rig.settings.manualY = 1.0f;
    rig.settle();
    // The offset is 0.45 * manualX across and 0.35 * (manualY - 0.65) in depth, so manualY 1 gives
    // 0.35 * 0.35 = 0.1225. With radius 0 the orbit adds nothing to it.
    expectNear (rig.positionAfter (4800), { 0.45f, 0.35f * 0.35f }, 1.0e-6f, "radius 0 sits at the offset");

    rig.settings.radius = 1.0f;
    rig.settings.manualX = 0.0f;
    rig.settings.manualY = 0.65f;
    rig.settle();
    expectNear (rig.positionAfter (12000), orbitAt (0.25), positionTolerance, "no offset at (0, 0.65)");

    // Offset pushing the orbit outside the disc is pulled back onto it.
    rig.settings.manualX = 1.0f;
    rig.settle();
    // A quarter cycle puts the orbit at (1, 0) and the offset moves that to (1.45, 0), which is
    // pulled back to (1, 0).
    const auto p = rig.positionAfter (12000);
    EXPECT_NEAR (p.x, 1.0f, 1.0e-5f);
    EXPECT_NEAR (p.y, 0.0f, 1.0e-5f);
}

TEST (MotionGenerator, AudioReactivePushesTheRadiusOnTransients)
{
    EngineRig rig;
    rig.settings.mode = 0;
    // With the orbit shrunk to the centre, the distance measured below is the push alone.
    rig.settings.radius = 0.0f;
    rig.settings.reactOn = true;
    rig.settle();

    // Silence, a loud burst, then silence again.
    Stereo input { std::vector<float> (96000), std::vector<float> (96000) };
    // The burst lasts 100 ms and is copied in from sample 4800 to 9600 of a two-second input.
    const auto burst = noise (4800, 1.0f);
    std::copy (burst.left.begin(), burst.left.end(), input.left.begin() + 4800);
    std::copy (burst.right.begin(), burst.right.end(), input.right.begin() + 4800);

    std::vector<float> radii;
    // The callback runs before its block is rendered, so radii[k] is the distance after k
    // milliseconds, and radii[100] is still free of the burst.
    rig.render (input, 48, [&] (int) {
        const auto p = rig.sourcePosition();
        radii.push_back (std::sqrt (p.x * p.x + p.y * p.y));
    });

    const float peak = *std::max_element (radii.begin(), radii.end());
    EXPECT_GT (peak, 0.3f);
    EXPECT_LE (peak, 0.42f + 1.0e-6f);
    EXPECT_LT (radii[4800 / 48], 1.0e-6f) << "nothing before the burst";
    EXPECT_LT (radii.back(), 0.01f) << "falls back after the burst";

    // 110 ms release: between two points 110 ms apart well after the burst, the push falls by e.
    const size_t a = 48000 / 48, b = a + 5280 / 48;
    EXPECT_NEAR (radii[b] / radii[a], std::exp (-1.0f), 0.05f);

    // The same input with reactOn off leaves the source at the centre.
    rig.settings.reactOn = false;
    rig.settle();
    float offPeak = 0.0f;
    rig.render (input, 48, [&] (int start) {
        if (start == 0)
            return; // the read-out still shows the settling blocks
        const auto p = rig.sourcePosition();
        offPeak = std::max (offPeak, std::sqrt (p.x * p.x + p.y * p.y));
    });
    EXPECT_EQ (offPeak, 0.0f);
}

TEST (MotionGenerator, StepJumpsBetweenEighthsAndGlides)
{
    // A d of -1 turns the sign of x and leaves y as it is, since sine is odd and cosine even. This
    // gives the mirrored points of the reversed case.
    auto point = [] (float angle, float distance, float d) {
        return FieldPosition { std::sin (d * angle) * distance, std::cos (d * angle) * distance };
    };

    struct Case
    {
        bool reverse;
        FieldPosition before, after;
        const char* what;
    };
    // Host positions 0.124 and 0.126 quarter notes at one cycle per quarter note: phase
    // 0.124 -> 0.126 (slot 0 -> 1), or reversed 0.876 -> 0.874 (slot 7 -> 6, mirrored).
    const Case cases[] {
        { false, point (0.45f, 0.95f, 1.0f), point (-1.15f, 0.78f, 1.0f), "forward: point 0 to point 1" },
        { true, point (-2.85f, 0.84f, -1.0f), point (0.95f, 0.72f, -1.0f), "reversed: point 7 to point 6" },
    };

    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.settings.mode = 4;
        rig.settings.sync = true;
        rig.settings.syncRate = 3;
        rig.settings.reverseDir = c.reverse;
        rig.settle();
        rig.isPlaying = true;

        // One-sample blocks, so every sample re-locks to the same host position.
        rig.ppq = 0.124;
        // 9600 samples are 200 ms, over twelve time constants of the glide, so what remains of the
        // earlier position is far below the tolerance.
        const auto held = rig.positionAfter (9600, 1);
        expectNear (held, c.before, 1.0e-4f, c.what);

        // The host jumps: the rendered position glides onto the new path within 20 ms, and the
        // path itself glides to the next point with its 16 ms time constant.
        rig.ppq = 0.126;
        // The share of the remaining distance covered per sample, with a time constant of 48000 *
        // 0.016 = 768 samples.
        const float kG = 1.0f - std::exp (-1.0f / (48000.0f * 0.016f));
        int done = 0;
        // These are totals since the jump, so the loop renders just the difference: 960, 576 and
        // 864 samples. The first total is 20 ms, where the ramp of the rendered position has ended
        // and the path's own glide can be compared.
        for (const int samples : { 960, 1536, 2400 })
        {
            const auto glided = rig.positionAfter (samples - done, 1);
            done = samples;
            // The part of the way still to go: about 0.29 after 960 samples, 0.14 after 1536 and
            // 0.04 after 2400.
            const float left = std::pow (1.0f - kG, (float) samples);
            EXPECT_NEAR (glided.x, c.after.x + (held.x - c.after.x) * left, 2.0e-4f) << c.what << " after " << samples;
            EXPECT_NEAR (glided.y, c.after.y + (held.y - c.after.y) * left, 2.0e-4f) << c.what << " after " << samples;
        }
        expectNear (rig.positionAfter (9600, 1), c.after, 1.0e-4f, c.what);
    }
}

TEST (MotionGenerator, DriftRestartsTheSamePathAfterReset)
{
    EngineRig rig;
    rig.settings.mode = 3;
    rig.settings.freeHz = 2.0f;
    rig.settle();

    // Takes a point every 10 ms for one second. It carries on from the rig's present state, so
    // runs are comparable only if reset() comes before each.
    auto path = [&rig] {
        std::vector<FieldPosition> points;
        for (int i = 0; i < 100; ++i)
            points.push_back (rig.positionAfter (480));
        return points;
    };

    // The first sample sits where the start phases put it.
    const auto first = rig.positionAfter (1, 1);
    // The start works out at about (-0.18, 0.68), which is inside the disc and so is not pulled
    // back.
    const float x0 = 0.44f * std::cos (1.37f * 1.91f) + 0.56f * std::sin (0.37f);
    const float y0 = 0.54f * std::cos (0.83f * 0.37f) + 0.46f * std::sin (1.61f * 4.13f);
    expectNear (first, { x0, y0 }, 1.0e-4f, "drift start");

    rig.engine.reset();
    const auto a = path();
    rig.engine.reset();
    const auto b = path();
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Exact equality holds because both runs repeat the same arithmetic from the same start;
        // state that survived reset() would show up here.
        ASSERT_EQ (a[i].x, b[i].x) << i;
        ASSERT_EQ (a[i].y, b[i].y) << i;
    }

    // It wanders: the path covers a fair part of the field and is not periodic in the rate.
    float minX = 1.0f, maxX = -1.0f;
    for (const auto& p : a)
    {
        minX = std::min (minX, p.x);
        maxX = std::max (maxX, p.x);
    }
    EXPECT_GT (maxX - minX, 0.5f);

    // Speed follows the rate but not the direction.
    rig.settings.reverseDir = true;
    rig.engine.reset();
    const auto reversed = path();
    EXPECT_EQ (reversed.back().x, a.back().x);
}

TEST (MotionGenerator, ReadoutCarriesMirrorAndInputLevel)
{
    EngineRig rig;
    rig.settings.mode = 0;
    rig.settings.radius = 0.6f;
    rig.settle();

    Stereo dc { std::vector<float> (48000, 0.25f), std::vector<float> (48000, 0.25f) };
    rig.settings.mix = 0.0f;
    rig.render (dc);
    const auto p = rig.sourcePosition();
    EXPECT_EQ (EngineReadout::load (rig.readout.mirrorX), -p.x);
    EXPECT_EQ (EngineReadout::load (rig.readout.mirrorY), -p.y);
    // The level is the signal's size times 2.4, here 0.6, which stays below the clamp.
    EXPECT_NEAR (EngineReadout::load (rig.readout.inputLevel), 0.25f * 2.4f, 1.0e-4f);

    // The channels have opposite signs, so a level taken from their plain sum would be 0. Taken by
    // size it is 0.9 * 2.4 = 2.16, which the clamp brings to 1.
    Stereo loud { std::vector<float> (4800, 0.9f), std::vector<float> (4800, -0.9f) };
    rig.render (loud);
    EXPECT_EQ (EngineReadout::load (rig.readout.inputLevel), 1.0f) << "clamped to 1";
}

} // namespace
} // namespace Tavi::EngineTesting
