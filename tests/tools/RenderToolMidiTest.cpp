/*
 * Checks that MIDI files given to the renderer reach the processor at the right time and act on
 * it. The mapping tests build a plug-in state with a processor inside the test, hand it to the
 * tool together with a MIDI file, and read the result from the state the tool saves after
 * rendering. If the processor cannot keep the mappings, the helper returns an empty state and
 * those tests skip. The remaining test only looks at the length of the audio.
 */
#include "ToolTestSupport.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    // Event times below are in these ticks: at 120 BPM a quarter lasts 0.5 s, so 960 ticks make
    // one second.
    constexpr int ticksPerQuarter = 480;

    // A state whose mapping table holds the given Map children; empty while the table or the
    // state format is still a stub.
    juce::MemoryBlock stateWithMappings (std::initializer_list<juce::ValueTree> maps)
    {
        juce::ValueTree tree ("MidiMappings");
        for (const auto& m : maps)
            tree.appendChild (m, nullptr);

        // A round trip through a live processor: rows that the table does not take in are missing
        // when it is written out again, and the count gives that away.
        TaviAudioProcessor p;
        p.midiTable.readMappingsTree (tree);
        if (p.midiTable.writeMappingsTree().getNumChildren() != (int) maps.size())
            return {};

        juce::MemoryBlock state;
        p.getStateInformation (state);
        // Reads the state back as XML to see that the mappings were really saved. A state in
        // another format gives null here and counts as unsupported.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        const auto* saved = xml != nullptr ? xml->getChildByName ("MidiMappings") : nullptr;
        if (saved == nullptr || saved->getNumChildElements() != (int) maps.size())
            return {};
        return state;
    }

    // Source 0 is used for a controller and 1 for a note in the tests below. The channel is 0, and
    // the controller test sends on channel 3, so 0 must not tie a mapping to a single channel.
    juce::ValueTree mapping (int source, int number, int kind)
    {
        juce::ValueTree m ("Map");
        m.setProperty ("src", source, nullptr).setProperty ("ch", 0, nullptr).setProperty ("num", number, nullptr);
        m.setProperty ("inv", false, nullptr).setProperty ("kind", kind, nullptr).setProperty ("sub", 0, nullptr);
        return m;
    }

    class RenderToolMidi : public testing::Test
    {
    protected:
        juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

        // Renders 1.5 s, longer than the latest mapped event at 0.6 s, and returns the state saved
        // afterwards. It holds what the events left behind, not the moment they acted.
        juce::ValueTree renderWith (const juce::MemoryBlock& state, const juce::MidiMessageSequence& events)
        {
            EXPECT_TRUE (scratch.file ("in.state").replaceWithData (state.getData(), state.getSize()));
            EXPECT_TRUE (writeMidiFile (scratch.file ("in.mid"), events));
            const auto run = runTool (renderCommand ({ "--quiet", "--generate", "noise", "--seconds", "1.5",
                                                       "--state-in", path ("in.state"), "--midi", path ("in.mid"),
                                                       "--state-out", path ("out.state"), path ("out.wav") }));
            EXPECT_TRUE (run.finished);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            return readStateFile (scratch.file ("out.state"));
        }

        ScratchFolder scratch;
    };
} // namespace

TEST_F (RenderToolMidi, MidiFileIsAcceptedWithoutChangingTheLength)
{
    juce::MidiMessageSequence events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // 1920 ticks are 2 s, so this note-off also lies beyond the 0.75 s render.
    events.addEvent (juce::MidiMessage::noteOff (1, 60), 4 * ticksPerQuarter);
    events.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 100 * ticksPerQuarter); // after the end
    ASSERT_TRUE (writeMidiFile (scratch.file ("in.mid"), events));

    const auto run = runTool (renderCommand ({ "--quiet", "--generate", "clicks", "--seconds", "0.75", "--midi",
                                               path ("in.mid"), path ("out.wav") }));
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    const auto out = readAudio (scratch.file ("out.wav"));
    ASSERT_TRUE (out.ok);
    // 0.75 s at 48 kHz. Events beyond the end must not stretch the render.
    EXPECT_EQ (out.samples.getNumSamples(), 36000);
}

// A controller mapped to Radius reaches the parameter through the housekeeping that the
// renderer runs between blocks, as the processor's timer would in a host.
TEST_F (RenderToolMidi, MappedControllerMovesItsParameter)
{
    constexpr int radiusKind = 11;
    const auto state = stateWithMappings ({ mapping (0, 1, radiusKind) });
    if (state.isEmpty())
        GTEST_SKIP() << "the MIDI mapping table is not built yet";

    juce::MidiMessageSequence events;
    // Tick 240 is 0.25 s. The 127 comes first and the 0 later, so the radius ends at 0.0 only if
    // both are applied in order.
    events.addEvent (juce::MidiMessage::controllerEvent (3, 1, 127), ticksPerQuarter / 2);
    events.addEvent (juce::MidiMessage::controllerEvent (3, 1, 0), ticksPerQuarter); // 0.5 s at 120 BPM
    const auto result = renderWith (state, events);
    EXPECT_EQ (stateParameter (result, "radius"), 0.0);
}

// Two notes mapped to Next Preset, 0.3 s apart in the render: both fire, because blocks with
// MIDI are paced against the wall-clock debounce of triggers.
TEST_F (RenderToolMidi, TriggersFireAsInARealTimeHost)
{
    constexpr int nextPresetKind = 2;
    const auto state = stateWithMappings ({ mapping (1, 64, nextPresetKind) });
    if (state.isEmpty())
        GTEST_SKIP() << "the MIDI mapping table is not built yet";
    // Two steps on from index 0 reach index 2, which takes at least three presets.
    if (TaviAudioProcessor().presets.getFactoryBank().size() < 3)
        GTEST_SKIP() << "the factory bank is not built yet";

    juce::MidiMessageSequence events;
    // 960 ticks per second put the notes at ticks 192 and 480, with each release 96 ticks later.
    const double ticksPerSecond = ticksPerQuarter * 2.0; // 120 BPM
    for (const double seconds : { 0.2, 0.5 })
    {
        events.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), seconds * ticksPerSecond);
        events.addEvent (juce::MidiMessage::noteOff (1, 64), (seconds + 0.1) * ticksPerSecond);
    }
    const auto result = renderWith (state, events);
    // If the debounce swallowed the second note, the index would stop at 1.
    EXPECT_EQ ((int) result["presetIndex"], 2);
}
