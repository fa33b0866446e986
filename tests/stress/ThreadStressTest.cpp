// One audio thread processes blocks without pause, with MIDI in some of them, while this thread
// (the message thread) restores states, loads, saves and deletes presets, mutates, learns and
// clears MIDI mappings, edits LFO slots, toggles locks and dispatches the MIDI results, as a
// host and an editor would. Under ThreadSanitizer (scripts/sanitize.sh tsan) any plain field the
// threads share is reported; in every build the audio thread must not allocate, its output must
// stay finite, and the processor must end consistent.
//
// TAVI_STRESS_SECONDS sets the duration (default 1 s).

#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    constexpr int blockSize = 256;

    // Falls back to one second when the variable is unset, and also when its text gives zero or
    // less: atof returns 0 for text that is not a number, so "abc" and "-3" both give 1.0 while
    // "0.5" gives half a second.
    double stressSeconds()
    {
        if (const char* s = std::getenv ("TAVI_STRESS_SECONDS"))
            if (const double v = std::atof (s); v > 0.0)
                return v;
        return 1.0;
    }

    // The audio side: a host's audio callback that never stops until told to.
    class AudioThread
    {
    public:
        // The thread is started in the body and not in the initialiser list, because run() uses
        // the MIDI buffer, the flag and the counters from its first pass and they must all be
        // constructed by then.
        explicit AudioThread (TaviAudioProcessor& p) : processor (p)
        {
            midi.ensureSize (4096);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread() { stop(); }

        // May be called more than once: the test calls it before reading the results and the
        // destructor calls it again, when joinable() is false. A block in progress is finished
        // first, and after the join the counters no longer change.
        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<long> blocks { 0 };
        std::atomic<long> midiBlocks { 0 };
        std::atomic<long> allocations { 0 };
        std::atomic<long> nonFiniteSamples { 0 };

    private:
        // Takes the number of the MIDI block, not of the audio block. Six cases take turns and the
        // last adds nothing, so one MIDI block in six is empty. Number 7 gives v = 7 and case 1:
        // controller 2 with value 120 at sample 3.
        void addMidi (long block)
        {
            const int v = (int) (block % 128);
            switch (block % 6)
            {
                case 0: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, v), 0); break;
                case 1: midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127 - v), 3); break;
                // The velocity stays within 1 to 127 (v = 127 wraps to 1), because a note-on with
                // velocity 0 means a note-off in MIDI.
                case 2: midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) (1 + v % 127)), 5); break;
                // The remainder keeps the wheel within its 14-bit range, 0 to 16383.
                case 3: midi.addEvent (juce::MidiMessage::pitchWheel (2, (int) (block * 37 % 16384)), 7); break;
                case 4: midi.addEvent (juce::MidiMessage::controllerEvent (3, 3, v < 64 ? 0 : 127), 9); break;
                default: break;
            }
        }

        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            // A fixed seed gives the same input samples in every run; the unsigned multiplication
            // below wraps by definition.
            std::uint32_t noise = 12345u;

            while (running)
            {
                const long block = blocks.load (std::memory_order_relaxed);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        noise = noise * 1664525u + 1013904223u;
                        // The shift leaves 23 bits, which a float holds exactly, so each input
                        // sample is finite and at most 1 in magnitude. A non-finite sample found
                        // after the call therefore comes from the processing.
                        buffer.setSample (ch, i, (float) (noise >> 9) / 8388608.0f - 1.0f);
                    }
                if (block % 3 == 0)
                {
                    // Blocks 0, 3, 6 and so on carry MIDI. Dividing by 3 turns them into 0, 1, 2,
                    // so addMidi reaches all its cases; the block number itself, a multiple of 3,
                    // would only ever reach cases 0 and 3.
                    addMidi (block / 3);
                    midiBlocks.fetch_add (1, std::memory_order_relaxed);
                }

                {
                    // The scope holds the processBlock call alone, so filling the buffers and
                    // adding MIDI events are not counted. The counter works per thread, so it must
                    // be made here and not on the message thread.
                    ScopedAllocationCounter counter;
                    processor.processBlock (buffer, midi);
                    allocations.fetch_add (counter.getCount(), std::memory_order_relaxed);
                }
                // The same MIDI buffer serves every block; without this, old events would be
                // played again with the next one.
                midi.clear();

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            nonFiniteSamples.fetch_add (1, std::memory_order_relaxed);

                // Counted last, so the number is that of finished blocks, and it is also the index
                // of the next one.
                blocks.fetch_add (1, std::memory_order_relaxed);
            }
        }

        TaviAudioProcessor& processor;
        juce::MidiBuffer midi;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Saved states to restore: the defaults, and ones with LFOs, locks and mappings on the
    // controllers, note and pitch bend the audio thread sends.
    std::vector<juce::MemoryBlock> makeStates()
    {
        TaviAudioProcessor p;
        // The first state is taken before anything is changed, so it holds the defaults without
        // the mappings added below.
        std::vector<juce::MemoryBlock> states { stateOf (p) };

        juce::ValueTree maps ("MidiMappings");
        // Builds one "Map" child with the properties that readMappingsTree is given. The numbers
        // 1, 2, 3 and 60 used below are the controllers and the note that addMidi sends.
        const auto map = [&maps] (int src, int ch, int num, int kind, int sub = 0) {
            juce::ValueTree m ("Map");
            m.setProperty ("src", src, nullptr);
            m.setProperty ("ch", ch, nullptr);
            m.setProperty ("num", num, nullptr);
            m.setProperty ("kind", kind, nullptr);
            m.setProperty ("sub", sub, nullptr);
            maps.appendChild (m, nullptr);
        };
        map (0, 0, 1, (int) MidiTargetKind::Radius);
        map (0, 0, 2, (int) MidiTargetKind::Rate);
        map (1, 0, 60, (int) MidiTargetKind::NextPreset);
        map (2, 2, 0, (int) MidiTargetKind::PositionX);
        map (0, 3, 3, (int) MidiTargetKind::Mutate);
        map (0, 0, 3, (int) MidiTargetKind::Mode, 2);
        p.midiTable.readMappingsTree (maps);

        for (int preset : { 7, 23, 39 })
        {
            p.presets.loadFactoryPreset (preset, false);
            // Preset 7 gives 2 and 7 for the second and third values, preset 23 gives 3 and 5, and
            // preset 39 gives 4 and 3. The remainders keep to the ranges that the test draws for
            // setShape and setRate.
            p.lfoBank.setSlot (preset % numKnobSlots, { true, preset % 5, preset % 9, -0.6f, preset % 2 == 0 });
            p.knobLocks[(size_t) (preset % numKnobSlots)] = true;
            states.push_back (stateOf (p));
        }
        return states;
    }

    class ThreadStress : public TemporaryHomeTest
    {
    protected:
        // Prepared for the same block size that AudioThread passes to processBlock, and before the
        // test body starts that thread.
        void SetUp() override { processor.prepareToPlay (48000.0, blockSize); }
        // Runs after the test body has ended and its AudioThread has been destroyed, so no block
        // is being processed when the resources are released, even if an assertion ended the body
        // early.
        void TearDown() override { processor.releaseResources(); }

        TaviAudioProcessor processor;
    };
} // namespace

TEST_F (ThreadStress, MessageThreadWorkWhileAudioRuns)
{
    auto& p = processor;
    const auto states = makeStates();
    // The seed fixes the order of the actions, but not how they fall against the audio blocks or
    // how many fit into the time.
    juce::Random random (20240611);
    long operations = 0;

    // The editor's and the host's calls, picked at random.
    const std::vector<std::function<void()>> actions {
        [&] {
            const auto& s = states[(size_t) random.nextInt ((int) states.size())];
            p.setStateInformation (s.getData(), (int) s.getSize());
        },
        [&] {
            const auto s = stateOf (p);
            ASSERT_NE (juce::AudioProcessor::getXmlFromBinary (s.getData(), (int) s.getSize()), nullptr);
        },
        [&] { p.presets.saveUserPreset ("Stress " + juce::String (random.nextInt (3))); },
        [&] { p.presets.loadUserPreset ("Stress " + juce::String (random.nextInt (3)), random.nextBool()); },
        [&] { p.presets.deleteUserPreset ("Stress " + juce::String (random.nextInt (3))); },
        [&] { p.presets.saveAsNewUserPreset (random.nextBool()); },
        [&] { p.presets.applyPresetXml (p.presets.buildPresetXml(), true); },
        [&] { p.presets.loadFactoryPreset (random.nextInt (45) - 2, random.nextBool()); },
        [&] { p.setCurrentProgram (random.nextInt (40)); },
        [&] { p.mutate (true); },
        [&] { p.midiTable.armLearn (random.nextInt (19), random.nextInt (6)); },
        [&] { p.midiTable.cancelLearn(); },
        [&] { p.midiTable.disarmLearn(); },
        [&] { p.midiTable.removeMappingsFor (10 + random.nextInt (9), 0); },
        [&] { p.midiTable.toggleInvertFor (10 + random.nextInt (9), 0); },
        [&] { if (random.nextInt (8) == 0) p.midiTable.clearAllMappings(); },
        [&] { p.runHousekeeping(); },
        [&] {
            const int slot = random.nextInt (numKnobSlots);
            switch (random.nextInt (6))
            {
                case 0: p.lfoBank.setShape (slot, random.nextInt (5)); break;
                case 1: p.lfoBank.setRate (slot, random.nextInt (9)); break;
                case 2: p.lfoBank.setDepth (slot, random.nextFloat() * 2.0f - 1.0f); break;
                case 3: p.lfoBank.setBipolar (slot, random.nextBool()); break;
                case 4: p.lfoBank.setEnabled (slot, random.nextBool()); break;
                default: p.lfoBank.resetSlot (slot); break;
            }
            // The edit above goes to lfoBank and not through p.presets, so the flag is set here by
            // hand.
            p.presets.presetModified = true;
        },
        [&] {
            auto& lock = p.knobLocks[(size_t) random.nextInt (numKnobSlots)];
            lock = ! lock;
        },
        [&] { p.setParameterPlain (allParameterIds[(size_t) random.nextInt ((int) allParameterIds.size())],
                                   random.nextFloat(), true); },
        [&] { p.presets.toggleFavourite ("factory:" + p.getProgramName (random.nextInt (40))); },
        [&] {
            // What the editor's timer reads.
            const auto settings = p.makeEngineSettings();
            // One NaN or infinity in any term makes the whole sum non-finite, so a single check
            // covers all the values read.
            float sum = settings.radius + p.readout.sourceX.load() + p.readout.peakLeft.load();
            for (int slot = 0; slot < numKnobSlots; ++slot)
                sum += p.lfoBank.getOutput (slot);
            ASSERT_TRUE (std::isfinite (sum));
            const auto view = p.midiTable.getView();
            ASSERT_LE (view.activeCount, MidiMappingTable::maxMappings);
            (void) p.midiTable.countActiveMappings();
            (void) p.presets.getCurrentPresetName();
        },
    };

    // Started only once the states and actions are ready, so building them takes nothing from the
    // measured time.
    AudioThread audio (p);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (stressSeconds());
    while (std::chrono::steady_clock::now() < deadline)
    {
        actions[(size_t) random.nextInt ((int) actions.size())]();
        ++operations;
        // A failed ASSERT inside an action returns from that lambda only, so the loop has to look
        // for it.
        if (HasFatalFailure())
            break;
    }
    audio.stop();
    // With the audio thread joined no new MIDI results can arrive, so this pass deals with the
    // last ones before the state is examined.
    p.runHousekeeping();

    // The zero counts below would also hold if the audio thread had hardly run, so these minimums
    // show that both sides did real work.
    EXPECT_GT (audio.blocks.load(), 10);
    EXPECT_GT (audio.midiBlocks.load(), 3);
    EXPECT_GT (operations, (long) actions.size());
    EXPECT_EQ (audio.allocations.load(), 0) << "the audio thread allocated";
    EXPECT_EQ (audio.nonFiniteSamples.load(), 0);

    for (auto* param : p.getParameters())
    {
        const float v = param->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << param->getName (32);
    }
    // The actions ask for factory presets from -2 to 42, so this also checks that a negative index
    // does not end up as the current one.
    EXPECT_TRUE (juce::isPositiveAndBelow (p.presets.getIdentity().presetIndex, (int) p.presets.getFactoryBank().size()));

    // The state it ends in restores into a fresh processor as the same state.
    const auto saved = stateOf (p);
    TaviAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    // Compares the saved bytes, so anything that restoring drops or alters in the state shows up.
    EXPECT_EQ (stateOf (copy), saved);
}
