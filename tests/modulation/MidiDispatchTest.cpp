/*
 * Drives MIDI messages through a whole processor and checks what reaches the parameters, the
 * presets and a host listener. The path has two halves: the mapping table turns a block into
 * pending values and trigger bits, then the housekeeping tick takes and applies them, but only
 * once midiActivity has been raised. Several tests go through receive(), which plays both halves
 * on one thread. Others split them to check the flag, processBlock itself and a hand-off between
 * two threads.
 */
#include "modulation/MidiTestSupport.h"
#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    // A restored mapping starts with lastTriggerMs at 0, so a base this far from zero keeps its
    // first trigger clear of the debounce time.
    constexpr std::uint32_t t0 = 100000;

    // Counts what the host would see.
    struct HostSpy : juce::AudioProcessorListener
    {
        // Keyed by parameter index. Looking up a missing key yields 0, so a callback that never
        // came shows as a wrong count.
        std::map<int, int> changes, gestureBegins, gestureEnds;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            ++gestureBegins[index];
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++gestureEnds[index]; }
    };

    // The id must exist, since the pointer is used unchecked. The index is the one the listener
    // callbacks receive.
    int indexOf (TaviAudioProcessor& p, const char* id) { return p.parameters.getParameter (id)->getParameterIndex(); }

    float normalised (TaviAudioProcessor& p, const char* id) { return p.parameters.getParameter (id)->getValue(); }

    class MidiDispatch : public TemporaryHomeTest
    {
    protected:
        TaviAudioProcessor p;

        void map (std::initializer_list<MapAttributes> maps) { p.midiTable.readMappingsTree (mappingsTree (maps)); }

        // One block as processBlock hands it over, then one timer tick.
        void receive (std::initializer_list<juce::MidiMessage> messages, std::uint32_t atMs = t0)
        {
            p.midiTable.processMidiBuffer (bufferOf (messages), atMs);
            // The tick ignores pending values while this flag is down, so it has to be raised
            // before runHousekeeping().
            p.midiActivity = true;
            p.runHousekeeping();
        }
    };
} // namespace

TEST_F (MidiDispatch, ValuesReachTheParametersInHostGestures)
{
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::MonoBass) },
           { .num = 2, .inv = true, .kind = kindOf (MidiTargetKind::Radius) },
           { .src = 2, .kind = kindOf (MidiTargetKind::PositionY) } });
    HostSpy spy;
    p.addListener (&spy);
    const int version = p.stateVersion;

    // As 0..1 values these give 1, then 1 - 64/127 (about 0.496) through the inversion, then 0,
    // which is -1 on the position's own scale.
    receive ({ cc (1, 127), cc (2, 64), juce::MidiMessage::pitchWheel (1, 0) });

    EXPECT_EQ (plainValue (p, ParamIDs::monoBassHz), 300.0f) << "the top of the range, whatever the skew";
    EXPECT_NEAR (plainValue (p, ParamIDs::radius), 1.0f - 64.0f / 127.0f, 0.0005f);
    EXPECT_EQ (plainValue (p, ParamIDs::manualY), -1.0f);
    // Three parameters changed, but the version moves once per tick, not once per parameter.
    EXPECT_EQ (p.stateVersion, version + 1);
    EXPECT_FALSE (p.midiActivity);
    EXPECT_TRUE (p.presets.presetModified);
    for (const auto* id : { ParamIDs::monoBassHz, ParamIDs::radius, ParamIDs::manualY })
    {
        EXPECT_EQ (spy.gestureBegins[indexOf (p, id)], 1) << id;
        EXPECT_EQ (spy.changes[indexOf (p, id)], 1) << id;
        EXPECT_EQ (spy.gestureEnds[indexOf (p, id)], 1) << id;
    }
    // The spy lives in this function while the processor lives in the fixture and outlasts it, so
    // it must be unhooked before the body ends.
    p.removeListener (&spy);
}

TEST_F (MidiDispatch, NothingHappensUntilActivityIsFlagged)
{
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::Mix) } });
    const int version = p.stateVersion;

    // Mix starts at 1, so a controller value of 0 would show at once if the tick applied it
    // without the flag.
    p.midiTable.processMidiBuffer (bufferOf ({ cc (1, 0) }), t0);
    p.runHousekeeping();
    EXPECT_EQ (normalised (p, ParamIDs::mix), 1.0f);
    EXPECT_EQ (p.stateVersion, version);

    p.midiActivity = true;
    p.runHousekeeping();
    EXPECT_EQ (normalised (p, ParamIDs::mix), 0.0f) << "the pending value waited for the next tick";
    EXPECT_EQ (p.stateVersion, version + 1);

    p.midiActivity = true; // activity with empty sets: no refresh
    p.runHousekeeping();
    EXPECT_EQ (p.stateVersion, version + 1);
}

TEST_F (MidiDispatch, ProcessBlockHandsMidiOverAndConsumesIt)
{
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::Doppler) } });
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    auto midi = bufferOf ({ cc (1, 127) });

    // processBlock raises the flag itself, the step that receive() imitates. It also empties the
    // buffer, so the messages do not travel on to the host.
    p.processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (p.midiActivity);

    p.runHousekeeping();
    EXPECT_EQ (normalised (p, ParamIDs::doppler), 1.0f);
}

TEST_F (MidiDispatch, RateFollowsSync)
{
    // One mapping serves two parameters: with sync on it writes syncRate, with sync off freeHz,
    // and the one not chosen keeps its value.
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::Rate) } });
    const auto freeHz = normalised (p, ParamIDs::freeHz);

    p.setParameterPlain (ParamIDs::sync, 1.0f, true);
    receive ({ cc (1, 127) });
    EXPECT_EQ (plainValue (p, ParamIDs::syncRate), 8.0f);
    EXPECT_EQ (normalised (p, ParamIDs::freeHz), freeHz);

    p.setParameterPlain (ParamIDs::sync, 0.0f, true);
    receive ({ cc (1, 0) });
    EXPECT_EQ (plainValue (p, ParamIDs::freeHz), 0.05f);
    EXPECT_EQ (plainValue (p, ParamIDs::syncRate), 8.0f);
}

TEST_F (MidiDispatch, TogglesAndModes)
{
    struct Case
    {
        MidiTargetKind kind;
        const char* id;
    };
    const Case toggles[] { { MidiTargetKind::BypassToggle, ParamIDs::bypass },
                           { MidiTargetKind::SyncToggle, ParamIDs::sync },
                           { MidiTargetKind::DualToggle, ParamIDs::dualMode },
                           { MidiTargetKind::DirectionToggle, ParamIDs::reverseDir },
                           { MidiTargetKind::ReactToggle, ParamIDs::reactOn } };
    for (const auto& c : toggles)
    {
        // Reloading also forgets the last controller value. The previous case ended with
        // controller 9 at 127, and without the reset the next 127 would be no rising edge.
        map ({ { .num = 9, .kind = kindOf (c.kind) } });
        const auto before = normalised (p, c.id);
        receive ({ cc (9, 127) }, t0);
        EXPECT_EQ (normalised (p, c.id), before > 0.5f ? 0.0f : 1.0f) << c.id;
        // The drop to 0 does not toggle; it only makes the next 127 a rising edge again. Steps of
        // 100 ms stay outside the debounce time.
        receive ({ cc (9, 0) }, t0 + 100);
        receive ({ cc (9, 127) }, t0 + 200);
        EXPECT_EQ (normalised (p, c.id), before > 0.5f ? 1.0f : 0.0f) << c.id;
    }

    // Two modes in one tick: ascending order, the last one wins.
    map ({ { .num = 3, .kind = kindOf (MidiTargetKind::Mode), .sub = 2 },
           { .num = 4, .kind = kindOf (MidiTargetKind::Mode), .sub = 0 } });
    // Triggers are kept as bits, so arrival order is lost: controller 4 asks for mode 0 last, yet
    // mode 2 is applied last and stays.
    receive ({ cc (3, 127), cc (4, 127) });
    EXPECT_EQ (plainValue (p, ParamIDs::mode), 2.0f);
}

TEST_F (MidiDispatch, MutateTriggerRunsMutate)
{
    map ({ { .src = 1, .num = 36, .kind = kindOf (MidiTargetKind::Mutate) } });
    // Bypass on and mode 5 are values that mutating must move away from. The modified flag is
    // cleared afterwards, so finding it set points to the mutation.
    p.setParameterPlain (ParamIDs::bypass, 1.0f, true);
    p.setParameterPlain (ParamIDs::mode, 5.0f, true);
    p.presets.presetModified = false;

    receive ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) });
    EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
    EXPECT_LT (plainValue (p, ParamIDs::mode), 5.0f);
    EXPECT_TRUE (p.presets.presetModified);
}

TEST_F (MidiDispatch, LearningAloneRefreshesTheEditor)
{
    const int version = p.stateVersion;
    p.midiTable.armLearn (kindOf (MidiTargetKind::Air), 0);
    // The learning message is used up by the new mapping and leaves no value to apply, so the
    // refresh comes from the learned trigger alone.
    receive ({ cc (12, 5) });
    EXPECT_EQ (p.stateVersion, version + 1);
    EXPECT_EQ (p.midiTable.getEntriesCopy()[0].target(), (MidiTarget { kindOf (MidiTargetKind::Air), 0 }));
}

TEST_F (MidiDispatch, PreviousAndNextWrapOverTheFullBank)
{
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::PreviousPreset) },
           { .num = 2, .kind = kindOf (MidiTargetKind::NextPreset) } });
    std::uint32_t now = t0;
    // Time runs on across presses, and each press ends with a release, so the next one is again a
    // rising edge outside the debounce time.
    const auto press = [&] (int number) {
        receive ({ cc (number, 127) }, now += 100);
        receive ({ cc (number, 0) }, now += 100);
    };

    press (1);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 39);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Portal Time-Warp");
    press (2);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 0);

    // Saving as a user preset keeps factory index 12 underneath, which is why the next step lands
    // on 13.
    p.presets.loadFactoryPreset (12, true);
    ASSERT_TRUE (p.presets.saveUserPreset ("Mine"));
    press (2);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 13) << "steps from the factory index under the user preset";
    EXPECT_FALSE (p.presets.getIdentity().isUserPreset);
    EXPECT_FALSE (p.presets.presetModified);
}

TEST_F (MidiDispatch, HandOffUnderAConcurrentAudioThread)
{
    map ({ { .num = 1, .kind = kindOf (MidiTargetKind::Radius) },
           { .num = 2, .kind = kindOf (MidiTargetKind::Depth) } });
    auto* radius = p.parameters.getParameter (ParamIDs::radius);
    auto* depth = p.parameters.getParameter (ParamIDs::depth);

    // Every value a controller step can leave, as the parameter stores it.
    std::vector<float> legal;
    // Going through convertFrom0to1 applies the same rounding as the parameter, so values can be
    // compared exactly. Depth is checked against this list too, as 127 - v covers the same steps.
    for (int v = 0; v < 128; ++v)
        legal.push_back (radius->convertFrom0to1 ((float) v / 127.0f));
    const auto isLegal = [&] (float x) { return std::find (legal.begin(), legal.end(), x) != legal.end(); };

    // The start values must be legal and equal to lastRadius and lastDepth, because a tick may run
    // before the first block arrives. From here radius may only rise and depth only fall.
    p.setParameterPlain (ParamIDs::radius, 0.0f, true);
    p.setParameterPlain (ParamIDs::depth, 1.0f, true);

    constexpr int repeatsPerValue = 200;
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        for (int v = 0; v < 128; ++v)
            for (int r = 0; r < repeatsPerValue; ++r)
            {
                const auto block = bufferOf ({ cc (1, v), cc (2, 127 - v) });
                // The value is stored before the flag goes up, so a tick that sees the flag also
                // finds the value.
                p.midiTable.processMidiBuffer (block, t0);
                p.midiActivity = true;
            }
        done = true;
    });

    float lastRadius = 0.0f, lastDepth = 1.0f;
    int ticks = 0;
    while (! done)
    {
        p.runHousekeeping();
        const auto r = plainValue (p, ParamIDs::radius);
        const auto d = plainValue (p, ParamIDs::depth);
        ASSERT_TRUE (isLegal (r)) << r;
        ASSERT_TRUE (isLegal (d)) << d;
        ASSERT_GE (r, lastRadius) << "a value went back in time";
        ASSERT_LE (d, lastDepth);
        lastRadius = r;
        lastDepth = d;
        ++ticks;
    }
    audio.join();
    // The last block may arrive after the loop's final tick. With the thread joined, this tick
    // picks up what is left: radius 127/127 and depth 0/127.
    p.runHousekeeping();

    EXPECT_EQ (radius->getValue(), 1.0f) << "the last value is never lost";
    EXPECT_EQ (depth->getValue(), 0.0f);
    EXPECT_GT (ticks, 1);
}
