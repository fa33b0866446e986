/*
 * Counts heap calls and lock acquisitions made while processBlock runs and expects none, across
 * layouts, modes and settings. Each case sets up a processor with LFOs, MIDI mappings and a moving
 * play head before prepareToPlay, then runs counted audio blocks with uncounted housekeeping in
 * between. Test data is built outside the counted scope, since making it allocates. A last test
 * provokes an allocation and a lock on purpose, because zeros from counters that see nothing would
 * prove nothing.
 */
#include "modulation/MidiTestSupport.h"
#include "plugin/TaviAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    struct PlayingHead : juce::AudioPlayHead
    {
        double ppq = 0.0;
        bool playing = true;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setIsPlaying (playing);
            info.setPpqPosition (ppq);
            return info;
        }
    };

    // Every slot modulating, the random shapes among them.
    void enableAllLfos (TaviAudioProcessor& p)
    {
        // Varies each slot by its index: slot 3 gets shape 3, rate 3, depth -0.5 and a false last
        // flag, since 3 % 3 is 0.
        for (int slot = 0; slot < numKnobSlots; ++slot)
            p.lfoBank.setSlot (slot, { true, slot % 5, slot % 9, slot % 2 == 0 ? 0.7f : -0.5f, slot % 3 != 0 });
    }

    // Controllers, notes and pitch bend mapped to values and triggers.
    void mapMidi (TaviAudioProcessor& p)
    {
        // The numbers match what midiFlood sends: controllers 1 and 20, notes 60 and 62.
        // Controller 1 appears twice and so drives two targets.
        p.midiTable.readMappingsTree (mappingsTree ({
            { 0, 0, 1, false, kindOf (MidiTargetKind::Radius), 0 },
            { 0, 0, 1, true, kindOf (MidiTargetKind::MonoBass), 0 },
            { 0, 0, 20, false, kindOf (MidiTargetKind::Mutate), 0 },
            { 1, 0, 60, false, kindOf (MidiTargetKind::NextPreset), 0 },
            { 1, 0, 62, false, kindOf (MidiTargetKind::Mode), 3 },
            { 2, 0, 0, false, kindOf (MidiTargetKind::PositionX), 0 },
        }));
    }

    // A block's worth of MIDI, built before counting (filling a MidiBuffer allocates).
    juce::MidiBuffer midiFlood (int block, int numSamples)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 300; ++i)
        {
            // Steps of 7 wrap round the block: with 512 samples, i = 73 lands at 511 and i = 74 at
            // 6.
            const int at = (i * 7) % numSamples;
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 2 == 0 ? 1 : 20, (i * 13 + block) % 128), at);
            // Velocity runs from 1 to 127 and never reaches 0, which would turn the note-on into a
            // note-off.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (i % 3), (juce::uint8) (1 + i % 127)), at);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) % 16384), at);
        }
        const juce::uint8 sysex[] { 0x7e, 0x7f, 0x09, 0x01 };
        midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 0);
        return midi;
    }
} // namespace

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksInAnySetting)
{
    struct Case { bool mono; bool sync; bool dual; float monoBass; float air; bool react; bool learn; };
    const Case cases[] {
        { false, true, false, 110.0f, 0.0f, false, false },
        { false, true, true, 110.0f, 1.0f, true, true },
        { false, false, true, 0.0f, 0.5f, false, false },
        { true, false, false, 300.0f, 1.0f, true, true },
        { true, true, true, 20.0f, 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        for (int mode = 0; mode < 6; ++mode)
        {
            SCOPED_TRACE (juce::String ("mode ") + juce::String (mode) + (c.mono ? " mono" : " stereo") + (c.dual ? " dual" : ""));
            TaviAudioProcessor p;
            if (c.mono)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::stereo());
                ASSERT_TRUE (p.setBusesLayout (layout));
            }
            PlayingHead head;
            p.setPlayHead (&head);
            p.setParameterPlain ("mode", (float) mode, false);
            p.setParameterPlain ("sync", c.sync ? 1.0f : 0.0f, false);
            p.setParameterPlain ("dualMode", c.dual ? 1.0f : 0.0f, false);
            p.setParameterPlain ("monoBassHz", c.monoBass, false);
            p.setParameterPlain ("air", c.air, false);
            p.setParameterPlain ("reactOn", c.react ? 1.0f : 0.0f, false);
            enableAllLfos (p);
            mapMidi (p);
            p.prepareToPlay (48000.0, 512);

            juce::AudioBuffer<float> buffer (2, 512);
            juce::Random random (mode);
            long allocations = 0, frees = 0, locks = 0;
            for (int block = 0; block < 24; ++block)
            {
                // Every fourth block is loud, up to 0.8, and the rest stay within 0.1, so
                // level-dependent code has something to follow.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * (block % 4 == 0 ? 1.6f : 0.2f));
                auto midi = block % 3 == 0 ? midiFlood (block, 512) : juce::MidiBuffer {};
                // Block 5 carries no MIDI, as 5 % 3 is 2, so the armed learn first meets events in
                // the flood of block 6.
                if (c.learn && block == 5)
                    p.midiTable.armLearn (kindOf (MidiTargetKind::Depth), 0);
                // 512 samples at 48 kHz and 128 BPM are about 0.0228 beats, which keeps the
                // position in step with the audio.
                head.ppq += 512.0 / 48000.0 * 128.0 / 60.0;

                {
                    // The counters live only for this scope and are read before it ends. Frees
                    // count too, as returning memory can block just like asking for it.
                    ScopedAllocationCounter allocationCounter;
                    ScopedLockCounter lockCounter;
                    p.processBlock (buffer, midi);
                    allocations += allocationCounter.getCount();
                    frees += allocationCounter.getFreeCount();
                    locks += lockCounter.getCount();
                }

                if (block % 2 == 1)
                    p.runHousekeeping(); // the message thread's share, outside the count
            }
            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (frees, 0);
            EXPECT_EQ (locks, 0);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LE (buffer.getMagnitude (ch, 0, 512), 1.0f);
            // head is declared after p and dies first, so the pointer has to go before then.
            p.setPlayHead (nullptr);
        }
    }
}

int* volatile allocationSink = nullptr;

TEST (RealtimeSafety, TheCountersSeeWhatTheyCount)
{
    long allocations = 0, locks = 0;
    {
        ScopedAllocationCounter allocationCounter;
        ScopedLockCounter lockCounter;
        std::vector<int> grows (1000);
        allocationSink = grows.data(); // observed, so the allocation cannot be left out
        juce::CriticalSection section;
        const juce::ScopedLock held (section);
        allocations = allocationCounter.getCount();
        locks = lockCounter.getCount();
    }
    EXPECT_GT (allocations, 0);
    // Where countsLocks() is false the lock counter cannot be relied on, and the zero locks in the
    // test above say nothing.
    if (ScopedLockCounter::countsLocks())
        EXPECT_GT (locks, 0);
}
