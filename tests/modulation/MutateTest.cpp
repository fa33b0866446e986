/*
 * Checks the processor's mutate against a second working-out of the same random draws.
 * expectedMutation replays the draws on its own generator from the same seed, and expectOutcome
 * compares the parameters, the LFO slots and the generator's next number with the processor. Both
 * sides share one random sequence, so the order and number of draws are tested along with the
 * results. Further tests cover locked knobs, value ranges over many seeds and the preset state
 * that a mutation leaves behind.
 */
#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    using Locks = std::array<bool, numKnobSlots>;
    using Slots = std::array<KnobLfoSlot, numKnobSlots>;

    constexpr Locks noLocks {};
    constexpr Locks allLocks { true, true, true, true, true, true, true };

    // The outcome of one mutation worked out draw by draw from the same seed.
    struct Outcome
    {
        // A locked knob's parameters get no entry here, so expectOutcome does not look at them.
        std::map<std::string, float> values; // plain values of the parameters that change
        Slots slots {};
        int roundsOnLockedKnobs = 0;
        juce::Random after; // the generator once the mutation has drawn everything
    };

    // The statements must stay in the order in which mutate draws, because each draw advances the
    // generator. A locked knob skips its draws altogether instead of drawing and discarding, so
    // what follows it reads from an earlier point of the sequence.
    Outcome expectedMutation (juce::int64 seed, const Locks& locks, const Slots& startSlots)
    {
        Outcome o;
        o.slots = startSlots;
        // A reference to the generator inside the outcome, so that it is left standing where the
        // drawing ended.
        auto& r = o.after;
        r.setSeed (seed);
        auto& v = o.values;

        const int m = r.nextInt (5);
        v["mode"] = (float) m;
        v["sync"] = r.nextFloat() < 0.78f ? 1.0f : 0.0f;
        v["dualMode"] = r.nextFloat() < 0.42f ? 1.0f : 0.0f;
        v["reverseDir"] = r.nextFloat() < 0.45f ? 1.0f : 0.0f;
        v["reactOn"] = r.nextFloat() < 0.38f ? 1.0f : 0.0f;
        v["bypass"] = 0.0f;
        if (! locks[0])
        {
            // Mode 4 draws a rate from 1 to 4, the other modes one from 3 to 8.
            v["syncRate"] = (float) (m == 4 ? r.nextInt (4) + 1 : r.nextInt (6) + 3);
            // The power favours low rates: a draw of 0.5 gives about 0.218 * 4.5 + 0.08 = 1.06,
            // well below the middle of the range.
            v["freeHz"] = std::pow (r.nextFloat(), 2.2f) * 4.5f + 0.08f;
        }
        if (! locks[1])
            v["radius"] = r.nextFloat() * 0.54f + 0.42f;
        if (! locks[2])
            v["depth"] = r.nextFloat() * 0.52f + 0.45f;
        if (! locks[3])
            v["doppler"] = r.nextFloat() * 0.54f + 0.06f;
        if (! locks[4])
            v["air"] = r.nextFloat() * 0.58f + 0.14f;
        // The second draw happens only when the first is 0.18 or more, so even with the same locks
        // the number of draws depends on the seed.
        if (! locks[5])
            v["monoBassHz"] = r.nextFloat() < 0.18f ? 0.0f : std::round (r.nextFloat() * 115.0f + 75.0f);
        if (! locks[6])
            v["mix"] = r.nextFloat() * 0.35f + 0.65f;
        v["manualX"] = (r.nextFloat() * 2.0f - 1.0f) * 0.18f;
        v["manualY"] = r.nextFloat() * 0.3f + 0.5f;

        // Unlocked slots are emptied before new LFOs are added, so an LFO from the start state
        // survives only on a locked knob.
        for (int s = 0; s < numKnobSlots; ++s)
            if (! locks[(size_t) s])
                o.slots[(size_t) s] = {};

        // Of the 100 possible values, 22 give two rounds, 33 give one and 45 give none.
        const int g = r.nextInt (100);
        for (int round = 0; round < (g < 22 ? 2 : g < 55 ? 1 : 0); ++round)
        {
            const int slot = 1 + r.nextInt (4); // Radius, Depth, Doppler, Air
            // A round that lands on a locked knob is lost: it is not repeated on another knob, and
            // its shape, rate, sign and depth are not drawn.
            if (locks[(size_t) slot])
            {
                ++o.roundsOnLockedKnobs;
                continue;
            }
            const int shape = r.nextInt (5);
            const int rate = r.nextInt (5) + 4;
            // The sign is drawn before the size, and the size starts at 0.2 and stays below about
            // 0.58. If both rounds pick the same slot, the second replaces the first.
            const bool negative = r.nextFloat() >= 0.5f;
            const float depth = r.nextFloat() * 0.38f + 0.2f;
            o.slots[(size_t) slot] = { true, shape, rate, negative ? -depth : depth, true };
        }
        return o;
    }

    Slots slotsOf (TaviAudioProcessor& p)
    {
        Slots s;
        for (int i = 0; i < numKnobSlots; ++i)
            s[(size_t) i] = p.lfoBank.getSlot (i);
        return s;
    }

    // The plain value a parameter holds once it has been set to x (steps and choices snap).
    float stored (TaviAudioProcessor& p, const std::string& id, float x)
    {
        auto* param = p.parameters.getParameter (id);
        return param->convertFrom0to1 (param->convertTo0to1 (x));
    }

    void expectOutcome (TaviAudioProcessor& p, const Outcome& o, const std::string& what)
    {
        for (const auto& [id, x] : o.values)
            EXPECT_FLOAT_EQ (plainValue (p, id.c_str()), stored (p, id, x)) << what << ' ' << id;
        const auto slots = slotsOf (p);
        for (int s = 0; s < numKnobSlots; ++s)
            EXPECT_EQ (slots[(size_t) s], o.slots[(size_t) s]) << what << " slot " << s;

        // The outcome is const and nextInt advances a generator, so the draw is made on a copy.
        auto next = o.after;
        EXPECT_EQ (p.random.nextInt(), next.nextInt()) << what << ": the mutation drew a different number of values";
    }

    class Mutate : public TemporaryHomeTest
    {
    };
} // namespace

// The two processors pass different flags to mutate, yet their snapshots must match, so the flag
// may not influence the drawn result. One more mutation on the first processor then continues its
// random sequence and has to move it away from the second.
TEST_F (Mutate, SameSeedSameResult)
{
    TaviAudioProcessor a, b;
    a.random.setSeed (1234);
    b.random.setSeed (1234);
    a.mutate (true);
    b.mutate (false);
    EXPECT_EQ (ProcessorSnapshot::of (a), ProcessorSnapshot::of (b));

    a.mutate (true);
    EXPECT_NE (ProcessorSnapshot::of (a), ProcessorSnapshot::of (b));
}

TEST_F (Mutate, DrawsInTheFixedOrderAndLocksRemoveDraws)
{
    struct Case
    {
        const char* name;
        Locks locks;
    };
    // Lock positions equal slot numbers: 0 rate, 1 radius, 2 depth, 3 doppler, 4 air, 5 mono bass,
    // 6 mix. The fourth case locks all the knobs that an LFO round can pick, so each of its rounds
    // is lost.
    const Case cases[] {
        { "unlocked", noLocks },
        { "rate and mono bass locked", { true, false, false, false, false, true, false } },
        { "radius and air locked", { false, true, false, false, true, false, false } },
        { "space locked", { false, true, true, true, true, false, false } },
        { "all locked", allLocks },
    };

    int lockedRounds = 0;
    for (const auto& c : cases)
    {
        for (juce::int64 seed = 1; seed <= 60; ++seed)
        {
            TaviAudioProcessor p;
            p.knobLocks = c.locks;
            // This LFO must vanish when mono bass is unlocked and stay when it is locked, so the
            // cases cover both outcomes.
            p.lfoBank.setSlot (5, { true, 3, 2, 0.7f, false }); // an LFO Mutate never adds
            // Read before mutate runs, because the expected result keeps the starting LFOs of
            // locked knobs.
            const auto start = slotsOf (p);
            const auto expected = expectedMutation (seed, c.locks, start);
            lockedRounds += expected.roundsOnLockedKnobs;

            p.random.setSeed (seed);
            p.mutate (true);
            expectOutcome (p, expected, std::string (c.name) + " seed " + std::to_string (seed));
            EXPECT_EQ (p.knobLocks, c.locks) << "Mutate leaves the locks alone";
        }
    }
    // Without such rounds the comparisons above could pass while saying nothing about how a lost
    // round affects the draws.
    EXPECT_GT (lockedRounds, 10) << "rounds landing on a locked knob were exercised";
}

TEST_F (Mutate, AllLockedKeepsKnobsAndLfos)
{
    TaviAudioProcessor p;
    p.presets.loadFactoryPreset (0, true);
    p.setParameterPlain (ParamIDs::bypass, 1.0f, true);
    // Mode 5 lies outside the 0 to 4 that mutate draws, and bypass starts on, so both must change
    // for the checks in the loop to pass.
    p.setParameterPlain (ParamIDs::mode, 5.0f, true);
    p.lfoBank.setSlot (6, { true, 1, 0, -0.9f, false });
    p.knobLocks = allLocks;
    const auto slotsBefore = slotsOf (p);

    const std::array<const char*, 8> knobIds { ParamIDs::syncRate, ParamIDs::freeHz, ParamIDs::radius,
                                               ParamIDs::depth,    ParamIDs::doppler, ParamIDs::air,
                                               ParamIDs::monoBassHz, ParamIDs::mix };
    // Holds normalised values, which are later compared exactly, so even a small rounding shift in
    // a locked knob would fail.
    std::map<std::string, float> knobsBefore;
    for (const auto* id : knobIds)
        knobsBefore[id] = p.parameters.getParameter (id)->getValue();

    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        p.random.setSeed (seed);
        p.mutate (true);
        EXPECT_EQ (slotsOf (p), slotsBefore) << seed;
        for (const auto* id : knobIds)
            EXPECT_EQ (p.parameters.getParameter (id)->getValue(), knobsBefore[id]) << id;
        EXPECT_LT (plainValue (p, ParamIDs::mode), 5.0f);
        EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
    }
}

// One processor is used for all the seeds, so each mutation starts from the result of the one
// before, and leftovers from earlier runs would show up.
TEST_F (Mutate, ResultsStayInTheirRanges)
{
    TaviAudioProcessor p;
    int withLfo = 0;
    constexpr int runs = 600;

    for (juce::int64 seed = 0; seed < runs; ++seed)
    {
        p.random.setSeed (seed * 7919 + 17);
        p.mutate (true);

        const auto mode = plainValue (p, ParamIDs::mode);
        const auto rate = plainValue (p, ParamIDs::syncRate);
        const auto bass = plainValue (p, ParamIDs::monoBassHz);
        EXPECT_LE (mode, 4.0f);
        EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
        if (mode == 4.0f)
            EXPECT_TRUE (rate >= 1.0f && rate <= 4.0f) << rate;
        else
            EXPECT_TRUE (rate >= 3.0f && rate <= 8.0f) << rate;

        // Stored values may snap to a parameter step, so each bound gets 0.0051 of slack: radius
        // may read from 0.4149 to 0.9651.
        const auto inRange = [&] (const char* id, float lo, float hi) {
            const auto x = plainValue (p, id);
            EXPECT_TRUE (x >= lo - 0.0051f && x <= hi + 0.0051f) << id << ' ' << x;
        };
        // The bounds follow from the draws. Radius, for example, is a number from 0 to 1 times
        // 0.54 plus 0.42, which spans 0.42 to 0.96.
        inRange (ParamIDs::freeHz, 0.08f, 4.58f);
        inRange (ParamIDs::radius, 0.42f, 0.96f);
        inRange (ParamIDs::depth, 0.45f, 0.97f);
        inRange (ParamIDs::doppler, 0.06f, 0.60f);
        inRange (ParamIDs::air, 0.14f, 0.72f);
        inRange (ParamIDs::mix, 0.65f, 1.0f);
        inRange (ParamIDs::manualX, -0.18f, 0.18f);
        inRange (ParamIDs::manualY, 0.5f, 0.8f);
        EXPECT_EQ (bass, std::round (bass));
        EXPECT_TRUE (bass == 0.0f || (bass >= 75.0f && bass <= 190.0f)) << bass;

        bool any = false;
        for (int s = 0; s < numKnobSlots; ++s)
        {
            const auto slot = p.lfoBank.getSlot (s);
            // LFO rounds pick only slots 1 to 4, so these three must stay off.
            if (s == 0 || s == 5 || s == 6)
            {
                EXPECT_FALSE (slot.enabled) << "slot " << s;
                continue;
            }
            if (! slot.enabled)
                continue;
            any = true;
            EXPECT_TRUE (slot.rate >= 4 && slot.rate <= 8);
            EXPECT_TRUE (std::abs (slot.depth) >= 0.2f && std::abs (slot.depth) <= 0.58f) << slot.depth;
            EXPECT_TRUE (slot.bipolar);
        }
        // Counts runs with an LFO, not LFOs, so a run that fills two slots still adds one.
        withLfo += any ? 1 : 0;
    }

    // About 55 % of mutations add at least one LFO.
    EXPECT_NEAR ((double) withLfo / runs, 0.55, 0.07);
}

TEST_F (Mutate, MarksModifiedAndKeepsThePresetIdentity)
{
    TaviAudioProcessor p;
    ASSERT_TRUE (p.presets.saveUserPreset ("Base"));
    p.presets.setIdentity ({ 3, true, "Base" });
    // Taken after the preset has been saved and its identity set, so the expected step of one
    // belongs to the mutation alone.
    const int version = p.stateVersion;

    p.mutate (true);
    EXPECT_TRUE (p.presets.presetModified);
    EXPECT_EQ (p.stateVersion, version + 1);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 3);
    EXPECT_TRUE (p.presets.getIdentity().isUserPreset);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Base");
}
