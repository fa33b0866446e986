// The editor's polling never costs the audio thread its MIDI: the 60 Hz tick and the MIDI map
// overlay read the mapping table's published copy, never the lock the audio thread only tries.

#include "overlays/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    class EditorPolling : public EditorFixture
    {
    protected:
        void mapControllerToRadius()
        {
            juce::ValueTree maps ("MidiMappings");
            juce::ValueTree map ("Map");
            map.setProperty ("src", 0, nullptr);
            map.setProperty ("num", 1, nullptr);
            map.setProperty ("kind", (int) MidiTargetKind::Radius, nullptr);
            maps.appendChild (map, nullptr);
            processor->midiTable.readMappingsTree (maps);
        }
    };
} // namespace

TEST_F (EditorPolling, TimerAtFullRateDropsNoMidi)
{
    constexpr int ticks = 300;
    constexpr std::uint32_t radiusBit = 1u << ((int) MidiTargetKind::Radius - firstValueKind);

    mapControllerToRadius();
    editor->setMidiMapMode (true); // the overlay paints the mappings too
    ASSERT_TRUE (editor->getMidiMapOverlay().isVisible());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, dropped { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        for (int b = 0; ! stop; ++b)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            // Nothing else takes the pending values here: the processor's own timer is not run.
            if ((processor->midiTable.takePending().valueBits & radiusBit) == 0)
                dropped.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int tick = 0; tick < ticks; ++tick)
    {
        editor->timerCallback();
        if (tick % 10 == 0)
        {
            juce::Graphics g (canvas);
            editor->getMidiMapOverlay().paintEntireComponent (g, false);
        }
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    stop = true;
    audio.join();

    EXPECT_EQ (dropped.load(), 0) << "blocks whose MIDI the audio thread could not map, of " << blocks.load()
                                   << " while the editor ticked " << ticks << " times in " << elapsed << " ms";
    EXPECT_GT (blocks.load(), ticks);
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI") << "map mode shows no count";
    editor->setMidiMapMode (false);
    editor->timerCallback();
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI 1") << "the published count";
}
