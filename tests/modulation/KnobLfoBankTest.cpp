/*
 * Checks the knob LFO bank by setting slots, advancing it block by block and comparing phases and
 * outputs with figures worked out by hand. For the random shapes, a second generator runs beside
 * the bank and has to be stepped once for each draw the bank makes, so the order of calls matters
 * in those tests. The later tests leave the oscillators behind and look at how an offset, given
 * directly or taken from a running bank, changes a copy of the engine settings. Most tests loop
 * over a case table, with a scoped trace naming the failing row.
 */
#include "modulation/KnobLfoBank.h"
#include "params/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

using namespace Tavi;

namespace
{
    // The slot setters take plain ints, so the enum values are cast once here. The two slots below
    // are cast for the same reason.
    constexpr int sine = (int) LfoShape::Sine, triangle = (int) LfoShape::Triangle, saw = (int) LfoShape::Saw,
                  sampleHold = (int) LfoShape::SampleHold, smoothRandom = (int) LfoShape::SmoothRandom;
    constexpr int radiusSlot = (int) KnobSlot::Radius, airSlot = (int) KnobSlot::Air;

    // The bank's generator as its formula reads: x <- x * 1664525 + 1013904223, (x >> 8) * 2^-23 - 1.
    struct ReferenceRandom
    {
        // Has to equal the state a new bank starts with, because the tests compare draws one by
        // one from the first.
        std::uint32_t state = 0x5a17c931u;
        float next()
        {
            // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up
            // to just under 2, so the result lies in [-1, 1).
            return (float) (state >> 8) / 8388608.0f - 1.0f;
        }
    };

    // Builds a slot that is already enabled; tests that need a disabled one write the braces out.
    KnobLfoSlot lfo (int shape, int rate, float depth, bool bipolar = true) { return { true, shape, rate, depth, bipolar }; }

    // After a whole cycle, rounding can leave a phase just above 0 or just below 1. Both are close
    // to a whole number: 0.999999 and 0.000001 each give 0.000001.
    double distanceToWholeNumber (double x) { return std::abs (x - std::round (x)); }
} // namespace

TEST (KnobLfoBank, PhaseAdvancesByTempoAndBlockLength)
{
    struct Case
    {
        const char* what;
        int rate;
        double bpm;
        int blockSize;
        double increment;
        // Blocks until the phase is back at its start. The 1/8T row needs three cycles for that,
        // as one cycle is not a whole number of blocks.
        int blocksPerCycle;
    };
    // The increment is the block's length in beats divided by the beats in a cycle. 480 samples at
    // 48 kHz last 0.01 s, which is 0.02 beats at 120 bpm: 0.02 of a 1/4 cycle, 0.02 / 32 =
    // 0.000625 of 8 bars, and 0.02 * 3 = 0.06 of a 1/8 triplet.
    const Case cases[] {
        { "1/4 at 120 bpm", 3, 120.0, 480, 0.02, 50 },
        { "8 Bars at 120 bpm", 8, 120.0, 480, 0.000625, 1600 },
        { "10 bpm runs as 20", 3, 10.0, 480, 0.02 / 6.0, 300 },
        { "400 bpm runs as 300", 3, 400.0, 480, 0.05, 20 },
        { "0 samples advance as 1", 3, 120.0, 0, 2.0 / 48000.0, 24000 },
        { "1/8T at 120 bpm: three cycles in 50 blocks", 2, 120.0, 480, 0.06, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobLfoBank bank (48000.0);
        bank.setSlot (radiusSlot, lfo (saw, c.rate, 0.5f));

        bank.advanceBlock (c.blockSize, c.bpm);
        EXPECT_NEAR (bank.getPhase (radiusSlot), c.increment, 1e-12);

        // Starts at 1 because the block above already counts.
        for (int block = 1; block < c.blocksPerCycle; ++block)
            bank.advanceBlock (c.blockSize, c.bpm);
        // The tolerance is wider than for a single step since rounding adds up, over 24000
        // additions in the one-sample row.
        EXPECT_NEAR (distanceToWholeNumber (c.increment * c.blocksPerCycle), distanceToWholeNumber (bank.getPhase (radiusSlot)), 1e-9);
        EXPECT_GE (bank.getPhase (radiusSlot), 0.0);
        // The wrap keeps the phase in [0, 1); exactly 1 would be a missed wrap.
        EXPECT_LT (bank.getPhase (radiusSlot), 1.0);
    }
}

// Rates between the limits are kept as given, while 0 and 1 MHz end at the limits, 8000 and
// 384000. The constructor's value is read back first, so both ways of setting the rate are
// covered.
TEST (KnobLfoBank, SampleRateIsTheNearestSupportedOne)
{
    KnobLfoBank bank (8000.0);
    EXPECT_EQ (bank.getSampleRate(), 8000.0);
    bank.setSampleRate (44100.0);
    EXPECT_EQ (bank.getSampleRate(), 44100.0);
    bank.setSampleRate (0.0);
    EXPECT_EQ (bank.getSampleRate(), 8000.0);
    bank.setSampleRate (1.0e6);
    EXPECT_EQ (bank.getSampleRate(), 384000.0);
}

TEST (KnobLfoBank, DeterministicShapesSwingOverTheirRange)
{
    struct Case
    {
        const char* what;
        int shape;
        bool bipolar;
        float depth;
        // Bipolar output spans plus and minus half the depth; unipolar output runs from 0 to 0.85
        // times the depth, so a negative depth puts it below zero. Half depth unipolar therefore
        // peaks at 0.425.
        float min, max;
    };
    const Case cases[] {
        { "sine bipolar", sine, true, 1.0f, -0.5f, 0.5f },
        { "sine unipolar", sine, false, 1.0f, 0.0f, 0.85f },
        { "sine unipolar negative depth", sine, false, -1.0f, -0.85f, 0.0f },
        { "triangle bipolar", triangle, true, 1.0f, -0.5f, 0.5f },
        { "triangle unipolar half depth", triangle, false, 0.5f, 0.0f, 0.425f },
        { "saw bipolar", saw, true, 0.5f, -0.25f, 0.25f },
        { "saw unipolar", saw, false, 1.0f, 0.0f, 0.85f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobLfoBank bank (48000.0);
        bank.setSlot (airSlot, lfo (c.shape, 3, c.depth, c.bipolar));

        // 48-sample blocks at 120 bpm step a 1/4 cycle by 0.002: two cycles in 1000 blocks.
        float lo = 1.0f, hi = -1.0f;
        for (int block = 0; block < 1000; ++block)
        {
            bank.advanceBlock (48, 120.0);
            lo = std::min (lo, bank.getOutput (airSlot));
            hi = std::max (hi, bank.getOutput (airSlot));
        }
        // Sampling in phase steps of 0.002 can miss an extreme slightly. The unipolar saw's last
        // value before its wrap is about 0.85 * 0.002 = 0.0017, inside the 0.003 allowed.
        EXPECT_NEAR (lo, c.min, 0.003f);
        EXPECT_NEAR (hi, c.max, 0.003f);
        // Falling short is tolerated above, but overshooting the range is not, beyond float
        // rounding.
        EXPECT_GE (lo, c.min - 1e-6f);
        EXPECT_LE (hi, c.max + 1e-6f);
    }
}

TEST (KnobLfoBank, ShapesFollowTheirPhase)
{
    // 480-sample blocks at 120 bpm and 1/4: phase 0.02 per block, so block k ends at p = 0.02 k.
    struct Case
    {
        int shape;
        int blocks;
        float expected; // bipolar at depth 1: y / 2
    };
    // The triangle starts at 0 and rises first: 0.4 at p = 0.1, 0 at p = 0.5, -0.4 at p = 0.9. The
    // saw falls as 1 - 2p, giving 0.8 at p = 0.1 and -0.6 at p = 0.8.
    const Case cases[] {
        { sine, 5, 0.5f * std::sin (0.1f * 6.2831855f) },
        { sine, 25, 0.0f },
        { triangle, 5, 0.5f * 0.4f },
        { triangle, 25, 0.0f },
        { triangle, 45, 0.5f * -0.4f },
        { saw, 5, 0.5f * 0.8f },
        { saw, 40, 0.5f * -0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " after " << c.blocks << " blocks");
        KnobLfoBank bank (48000.0);
        bank.setSlot (radiusSlot, lfo (c.shape, 3, 1.0f));
        for (int block = 0; block < c.blocks; ++block)
            bank.advanceBlock (480, 120.0);
        EXPECT_NEAR (bank.getOutput (radiusSlot), c.expected, 1e-5f);
    }
}

TEST (KnobLfoBank, RandomShapesStayInsideTheirRange)
{
    for (const int shape : { sampleHold, smoothRandom })
        for (const bool bipolar : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << (bipolar ? " bipolar" : " unipolar"));
            KnobLfoBank bank (48000.0);
            bank.setSlot (radiusSlot, lfo (shape, 0, 1.0f, bipolar));
            float lo = 1.0f, hi = -1.0f;
            // A 1/16 cycle at 120 bpm advances about 0.085 per 512-sample block, so 4000 blocks
            // cover some 341 cycles, enough draws to probe the range.
            for (int block = 0; block < 4000; ++block)
            {
                bank.advanceBlock (512, 120.0);
                lo = std::min (lo, bank.getOutput (radiusSlot));
                hi = std::max (hi, bank.getOutput (radiusSlot));
            }
            // No slack is needed here: the draws lie in [-1, 1), so the scaled output cannot pass
            // these limits.
            EXPECT_GE (lo, bipolar ? -0.5f : 0.0f);
            EXPECT_LE (hi, bipolar ? 0.5f : 0.85f);
            // An output stuck at 0 would satisfy both limits above, so the spread is checked as
            // well.
            EXPECT_GT (hi - lo, 0.2f); // it moves
        }
}

TEST (KnobLfoBank, SampleHoldDrawsAfterResetAndOnEveryWrap)
{
    KnobLfoBank bank (48000.0);
    ReferenceRandom reference;
    bank.setSlot (radiusSlot, lfo (sampleHold, 3, 1.0f));

    // The first block draws although nothing has wrapped yet; otherwise the slot would hold 0 for
    // its whole first cycle.
    bank.advanceBlock (480, 120.0);
    EXPECT_FLOAT_EQ (bank.getOutput (radiusSlot), 0.5f * reference.next());

    float expected = bank.getOutput (radiusSlot);
    int wraps = 0;
    for (int block = 1; block < 160; ++block)
    {
        const double before = bank.getPhase (radiusSlot);
        bank.advanceBlock (480, 120.0);
        // A falling phase is the sign of a wrap. Reading it from the bank avoids predicting
        // whether rounding puts the wrap on block 50 or 51.
        if (bank.getPhase (radiusSlot) < before)
        {
            expected = 0.5f * reference.next();
            ++wraps;
        }
        ASSERT_FLOAT_EQ (bank.getOutput (radiusSlot), expected) << "block " << block;
    }
    // 160 blocks of 0.02 make 3.2 cycles, so the phase wraps three times.
    EXPECT_EQ (wraps, 3);

    // A reset draws again on the next block; the generator runs on, it is not reseeded.
    bank.resetPhases();
    EXPECT_EQ (bank.getOutput (radiusSlot), 0.0f);
    EXPECT_EQ (bank.getPhase (radiusSlot), 0.0);
    bank.advanceBlock (480, 120.0);
    // This is the fifth number of the sequence, after one draw at the start and three at wraps. A
    // reseeded bank would repeat the first.
    EXPECT_FLOAT_EQ (bank.getOutput (radiusSlot), 0.5f * reference.next());
}

TEST (KnobLfoBank, SmoothRandomCoefficientFollowsTheIncrementWithinClamps)
{
    struct Case
    {
        const char* what;
        int rate;
        double sampleRate;
        int blockSize;
        float coefficient;
    };
    // The coefficient is the phase increment times 9.7, held within 0.002 to 0.35. At 120 bpm a
    // 1/16 cycle runs at 8 Hz: 8 * 512 / 44100 * 9.7 is about 0.90, cut to 0.35. Eight bars run at
    // 0.0625 Hz: 158 samples give 0.001996, raised to 0.002, while 160 give 0.002021 and pass
    // unchanged.
    const Case cases[] {
        { "1/16, 512 at 44.1k: upper clamp", 0, 44100.0, 512, 0.35f },
        { "8 Bars, 158 at 48k: lower clamp", 8, 48000.0, 158, 0.002f },
        { "8 Bars, 160 at 48k: just above the lower clamp", 8, 48000.0, 160, (float) (0.0625 * 160 / 48000.0 * 9.7) },
        { "8 Bars, 512 at 48k: increment x 9.7", 8, 48000.0, 512, (float) (0.0625 * 512 / 48000.0 * 9.7) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobLfoBank bank (c.sampleRate);
        ReferenceRandom reference;
        bank.setSlot (airSlot, lfo (smoothRandom, c.rate, 1.0f));
        const float target = reference.next();

        bank.advanceBlock (c.blockSize, 120.0);
        // The glide starts from 0, so one step covers just the coefficient's share of the way to
        // the target.
        const float first = target * c.coefficient;
        EXPECT_NEAR (bank.getOutput (airSlot), 0.5f * first, 1e-6f);

        // No wrap yet: the glide continues towards the same target.
        bank.advanceBlock (c.blockSize, 120.0);
        // Each step closes the same fraction of the distance that remains, so the second is
        // smaller than the first.
        EXPECT_NEAR (bank.getOutput (airSlot), 0.5f * (first + (target - first) * c.coefficient), 1e-6f);
    }
}

TEST (KnobLfoBank, RandomSlotsDrawFromOneGeneratorInSlotOrder)
{
    ReferenceRandom reference;
    const float first = reference.next(), second = reference.next();

    KnobLfoBank both (48000.0);
    both.setSlot (radiusSlot, lfo (sampleHold, 3, 1.0f));
    // Sits between the two random slots to show that a deterministic shape does not use up a
    // number; if it did, the air slot would get the third.
    both.setSlot ((int) KnobSlot::Doppler, lfo (sine, 3, 1.0f)); // draws nothing
    both.setSlot (airSlot, lfo (sampleHold, 3, 1.0f));
    both.advanceBlock (480, 120.0);
    EXPECT_FLOAT_EQ (both.getOutput (radiusSlot), 0.5f * first);
    EXPECT_FLOAT_EQ (both.getOutput (airSlot), 0.5f * second);

    // With the radius slot left disabled, the air slot receives the first number: disabled slots
    // draw nothing.
    KnobLfoBank alone (48000.0);
    alone.setSlot (airSlot, lfo (sampleHold, 3, 1.0f));
    alone.advanceBlock (480, 120.0);
    EXPECT_FLOAT_EQ (alone.getOutput (airSlot), 0.5f * first);
}

TEST (KnobLfoBank, DisabledSlotOutputsZeroAndKeepsItsPhase)
{
    KnobLfoBank bank (48000.0);
    bank.setSlot (radiusSlot, lfo (saw, 3, 1.0f));
    for (int block = 0; block < 10; ++block)
        bank.advanceBlock (480, 120.0);
    // Without a non-zero output here, the zero expected after disabling would prove nothing.
    ASSERT_NE (bank.getOutput (radiusSlot), 0.0f);
    const double phase = bank.getPhase (radiusSlot);

    bank.setEnabled (radiusSlot, false);
    // The output drops at once, before another block is advanced.
    EXPECT_EQ (bank.getOutput (radiusSlot), 0.0f);
    for (int block = 0; block < 10; ++block)
        bank.advanceBlock (480, 120.0);
    EXPECT_EQ (bank.getOutput (radiusSlot), 0.0f);
    EXPECT_EQ (bank.getPhase (radiusSlot), phase);

    bank.setEnabled (radiusSlot, true);
    bank.advanceBlock (480, 120.0);
    // Enabling resumes from the kept phase: 0.2 after ten blocks, then 0.22.
    EXPECT_NEAR (bank.getPhase (radiusSlot), phase + 0.02, 1e-12);
}

TEST (KnobLfoBank, EditsClampAndEnable)
{
    const KnobLfoSlot defaults;
    struct Case
    {
        const char* what;
        std::function<void (KnobLfoBank&)> edit;
        KnobLfoSlot expected;
    };
    // Every setter switches its slot on, even when the value is refused: a NaN depth keeps 0.38
    // but still enables. Out-of-range values go to the nearest limit, and writing a whole slot
    // clamps its fields in the same way. Slot numbers outside the bank are ignored.
    const Case cases[] {
        { "shape 9", [] (auto& b) { b.setShape (2, 9); }, { true, 4, 6, 0.38f, true } },
        { "shape -1", [] (auto& b) { b.setShape (2, -1); }, { true, 0, 6, 0.38f, true } },
        { "rate -2", [] (auto& b) { b.setRate (2, -2); }, { true, 0, 0, 0.38f, true } },
        { "rate 12", [] (auto& b) { b.setRate (2, 12); }, { true, 0, 8, 0.38f, true } },
        { "depth 1.5", [] (auto& b) { b.setDepth (2, 1.5f); }, { true, 0, 6, 1.0f, true } },
        { "depth -3", [] (auto& b) { b.setDepth (2, -3.0f); }, { true, 0, 6, -1.0f, true } },
        { "depth NaN", [] (auto& b) { b.setDepth (2, std::nanf ("")); }, { true, 0, 6, 0.38f, true } },
        { "unipolar", [] (auto& b) { b.setBipolar (2, false); }, { true, 0, 6, 0.38f, false } },
        { "power on", [] (auto& b) { b.setEnabled (2, true); }, { true, 0, 6, 0.38f, true } },
        { "whole slot", [] (auto& b) { b.setSlot (2, { true, 9, -2, 1.5f, false }); }, { true, 4, 0, 1.0f, false } },
        { "other slots untouched", [] (auto& b) { b.setShape (3, 2); }, defaults },
        { "slot 7 ignored", [] (auto& b) { b.setShape (7, 2); b.setSlot (-1, { true, 1, 1, 1.0f, true }); }, defaults },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobLfoBank bank;
        c.edit (bank);
        // Slot 2 is read in every row, so the last two rows, which edit other slots, expect it to
        // stay at the defaults.
        EXPECT_EQ (bank.getSlot (2), c.expected);
    }
}

TEST (KnobLfoBank, ResetsClearOutputsAndSettings)
{
    KnobLfoBank bank (48000.0);
    bank.setSlot (radiusSlot, lfo (saw, 3, 1.0f, false));
    bank.setSlot (airSlot, lfo (smoothRandom, 0, -0.7f));
    for (int block = 0; block < 7; ++block)
        bank.advanceBlock (480, 120.0);
    ASSERT_NE (bank.getOutput (radiusSlot), 0.0f);

    // resetSlot: defaults, disabled, output 0; the phase is left alone.
    const double phase = bank.getPhase (radiusSlot);
    bank.resetSlot (radiusSlot);
    EXPECT_EQ (bank.getSlot (radiusSlot), KnobLfoSlot {});
    EXPECT_EQ (bank.getOutput (radiusSlot), 0.0f);
    EXPECT_EQ (bank.getPhase (radiusSlot), phase);

    // A disabled slot written whole also loses its output.
    ASSERT_NE (bank.getOutput (airSlot), 0.0f);
    bank.setSlot (airSlot, { false, 1, 2, 0.5f, true });
    EXPECT_EQ (bank.getOutput (airSlot), 0.0f);

    bank.setSlot (airSlot, lfo (smoothRandom, 0, -0.7f));
    bank.advanceBlock (480, 120.0);
    bank.resetPhases();
    // Covers disabled slots too: the radius slot is off but still holds the phase that resetSlot
    // left, and this reset has to clear it.
    for (int slot = 0; slot < numKnobSlots; ++slot)
    {
        EXPECT_EQ (bank.getPhase (slot), 0.0);
        EXPECT_EQ (bank.getOutput (slot), 0.0f);
    }
    // The smoothing state is cleared too: the glide after the reset starts from 0 again.
    ReferenceRandom reference;
    // One draw is enough to skip: the air slot ran eight blocks of 0.08, at most 0.64 of a cycle,
    // so no wrap added another.
    reference.next(); // the air slot's first draw, before the reset
    bank.advanceBlock (512, 120.0); // 1/16 at 512 samples: coefficient 0.35
    EXPECT_NEAR (bank.getOutput (airSlot), -0.7f * 0.5f * reference.next() * 0.35f, 1e-6f);
}

TEST (KnobLfoBank, OffsetsMoveEachKnobOverItsTravel)
{
    // The parameters' skewed ranges from the table, through JUCE's own skew arithmetic, for a
    // figure independent of the bank's formula.
    const auto rangeOf = [] (const char* id) {
        const auto& p = *findParameter (id);
        // An interval of 0 means no snapping, so the conversions stay continuous.
        return juce::NormalisableRange<float> { p.start, p.end, 0.0f, p.skew };
    };
    const auto freeHzRange = rangeOf (ParamIDs::freeHz);
    const auto monoBassRange = rangeOf (ParamIDs::monoBassHz);

    struct Case
    {
        const char* what;
        KnobSlot slot;
        std::function<void (EngineSettings&)> setUp;
        float offset;
        std::function<void (EngineSettings&)> expect;
        float tolerance = 1e-5f;
    };
    // An offset is a share of the knob's whole travel. The sync rate has 8 steps, so 5 + 0.2 * 8 =
    // 6.6 rounds to 7 and 5 - 8 stops at 0. Skewed knobs move in normalised position and not in
    // Hz, which is why half the mono bass travel lands at 119 Hz.
    const Case cases[] {
        { "sync rate 5 + 0.2 -> 4 Bars", KnobSlot::Rate, [] (auto& s) { s.syncRate = 5; }, 0.2f, [] (auto& s) { s.syncRate = 7; } },
        { "sync rate 5 - 1 -> 1/16", KnobSlot::Rate, [] (auto& s) { s.syncRate = 5; }, -1.0f, [] (auto& s) { s.syncRate = 0; } },
        { "sync rate 5 + 1/16 -> 5.5 rounds up", KnobSlot::Rate, [] (auto& s) { s.syncRate = 5; }, 0.0625f, [] (auto& s) { s.syncRate = 6; } },
        { "sync rate 8 + 0.5 stays 8", KnobSlot::Rate, [] (auto& s) { s.syncRate = 8; }, 0.5f, [] (auto& s) { s.syncRate = 8; } },
        { "free rate + 0.3 of the skewed travel", KnobSlot::Rate, [] (auto& s) { s.sync = false; s.freeHz = 0.25f; }, 0.3f,
          [&] (auto& s) { s.sync = false; s.freeHz = freeHzRange.convertFrom0to1 (freeHzRange.convertTo0to1 (0.25f) + 0.3f); }, 2e-4f },
        { "free rate 0.25 + 0 is unchanged", KnobSlot::Rate, [] (auto& s) { s.sync = false; s.freeHz = 0.25f; }, 0.0f,
          [] (auto& s) { s.sync = false; s.freeHz = 0.25f; }, 1e-4f },
        { "free rate clamps at 12 Hz", KnobSlot::Rate, [] (auto& s) { s.sync = false; s.freeHz = 11.0f; }, 0.5f,
          [] (auto& s) { s.sync = false; s.freeHz = 12.0f; }, 1e-4f },
        { "mono bass 0 + 0.5 -> 119 Hz", KnobSlot::MonoBass, [] (auto& s) { s.monoBassHz = 0.0f; }, 0.5f,
          [] (auto& s) { s.monoBassHz = 119.0551f; }, 1e-3f },
        { "mono bass 110 - 0.2 over the skewed travel", KnobSlot::MonoBass, [] (auto&) {}, -0.2f,
          [&] (auto& s) { s.monoBassHz = monoBassRange.convertFrom0to1 (monoBassRange.convertTo0to1 (110.0f) - 0.2f); }, 1e-3f },
        { "radius clamps at 1", KnobSlot::Radius, [] (auto&) {}, 0.5f, [] (auto& s) { s.radius = 1.0f; } },
        { "depth clamps at 0", KnobSlot::Depth, [] (auto&) {}, -0.85f, [] (auto& s) { s.depth = 0.0f; } },
        { "doppler adds", KnobSlot::Doppler, [] (auto&) {}, 0.1f, [] (auto& s) { s.doppler = 0.34f; } },
        { "air adds", KnobSlot::Air, [] (auto&) {}, -0.25f, [] (auto& s) { s.air = 0.05f; } },
        { "mix clamps at 1", KnobSlot::Mix, [] (auto&) {}, 0.3f, [] (auto& s) { s.mix = 1.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineSettings actual;
        c.setUp (actual);
        // Starts from the defaults and not from the prepared settings, so an expectation has to
        // repeat what its set-up changed, such as sync = false. In return, any field the offset
        // should not touch is compared with its known value.
        EngineSettings expected;
        c.expect (expected);

        KnobLfoBank::applyOffset (actual, c.slot, c.offset);

        EXPECT_EQ (actual.mode, expected.mode);
        EXPECT_EQ (actual.sync, expected.sync);
        EXPECT_EQ (actual.syncRate, expected.syncRate);
        EXPECT_NEAR (actual.freeHz, expected.freeHz, c.tolerance);
        EXPECT_NEAR (actual.radius, expected.radius, c.tolerance);
        EXPECT_NEAR (actual.depth, expected.depth, c.tolerance);
        EXPECT_NEAR (actual.doppler, expected.doppler, c.tolerance);
        EXPECT_NEAR (actual.air, expected.air, c.tolerance);
        EXPECT_NEAR (actual.monoBassHz, expected.monoBassHz, c.tolerance);
        EXPECT_NEAR (actual.mix, expected.mix, c.tolerance);
        // The manual position has to come through every knob's offset unchanged.
        EXPECT_EQ (actual.manualX, expected.manualX);
        EXPECT_EQ (actual.manualY, expected.manualY);
    }
}

TEST (KnobLfoBank, SnapshotTakesOnlyEnabledSlots)
{
    KnobLfoBank bank (48000.0);
    bank.setSlot ((int) KnobSlot::Rate, lfo (saw, 8, 0.4f)); // saw just after phase 0: output ~0.2
    bank.setSlot (radiusSlot, lfo (saw, 8, -1.0f));           // ~ -0.5
    bank.setSlot (airSlot, { false, saw, 8, 1.0f, true });
    // One sample moves the 8-bar phase by about 0.0000013, so the saw is still practically at its
    // peak of 1 and the outputs are half the depths.
    bank.advanceBlock (1, 120.0);

    EngineSettings synced;
    synced.syncRate = 5;
    bank.applyToSnapshot (synced);
    // 5 + 0.2 * 8 = 6.6, rounded to 7. With sync on, the rate knob's offset goes to the synced
    // rate and leaves the free one alone.
    EXPECT_EQ (synced.syncRate, 7);
    EXPECT_EQ (synced.freeHz, EngineSettings {}.freeHz);
    EXPECT_NEAR (synced.radius, 0.78f - 0.5f, 1e-5f);
    EXPECT_EQ (synced.air, EngineSettings {}.air);

    EngineSettings free;
    free.sync = false;
    bank.applyToSnapshot (free);
    EXPECT_EQ (free.syncRate, EngineSettings {}.syncRate);
    // A loose limit is enough to show that the free rate moved; the exact skewed travel is checked
    // in the offset test.
    EXPECT_GT (free.freeHz, 1.0f);
}
