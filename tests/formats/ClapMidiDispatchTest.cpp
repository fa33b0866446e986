/*
 * Feeds a mapped controller and a mapped note to the plug-in and checks that they take effect
 * later, on the host's timer, as parameter events wrapped in gestures. The mappings come from a
 * state saved by a separate processor and go in through the CLAP state extension. The order
 * matters: load, activate, process the MIDI, pump the timer, then process and flush again to
 * collect what the plug-in reports.
 */
#include "formats/ClapPluginFixture.h"
#include "modulation/MidiTestSupport.h"
#include "plugin/TaviAudioProcessor.h"

#include <clap/ext/state.h>

#include <cstring>

namespace Tavi::Testing
{

namespace
{
    // A state whose mapping table binds controller 7 to Radius and note 60 to Next Preset.
    juce::MemoryBlock stateWithMappings()
    {
        // This processor exists only to write the state, so the plug-in under test can learn the
        // mappings from the loaded bytes alone.
        TaviAudioProcessor p;
        p.midiTable.readMappingsTree (mappingsTree ({ { 0, 0, 7, false, kindOf (MidiTargetKind::Radius), 0 },
                                                      { 1, 0, 60, false, kindOf (MidiTargetKind::NextPreset), 0 } }));
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    bool load (const clap_plugin_t* plugin, const clap_plugin_state_t* ext, const juce::MemoryBlock& bytes)
    {
        struct Reader { const juce::MemoryBlock& b; size_t at = 0; } reader { bytes };
        // Hands out at most what is left and moves the read position on. Once everything is read,
        // n is 0, which CLAP streams take as the end of the data.
        clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    const auto n = std::min<uint64_t> (size, r.b.getSize() - r.at);
                                    std::memcpy (data, static_cast<const char*> (r.b.getData()) + r.at, n);
                                    r.at += n;
                                    return (int64_t) n;
                                } };
        return ext->load (plugin, &stream);
    }
} // namespace

using ClapMidiDispatch = ClapPluginFixture;

TEST_F (ClapMidiDispatch, TheHostTimerAppliesMappedMidiAndReportsItAsGestures)
{
    const auto* state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);
    // The temporary block lives until the whole statement ends, so the reference held by the
    // reader stays valid during the load.
    ASSERT_TRUE (load (plugin, state, stateWithMappings()));
    activate();

    ClapStereoBlock block (maxFrames, 2);
    ClapInputEvents in;
    // Status 0xb0 is a control change on the first channel, and 127 of 127 maps to a Radius of
    // 1.0.
    in.addMidi (0xb0, 7, 127, 10); // controller 7 at full scale
    in.addNote (true, 0, 60, 1.0, 20);
    ClapOutputEvents out;
    ASSERT_EQ (host.process (block, maxFrames, &in, &out, nullptr), CLAP_PROCESS_CONTINUE);
    EXPECT_NE (valueOf (ClapIds::radius), 1.0) << "the audio thread only records what arrived";

    // The processor's 30 Hz timer runs inside the host's timer and takes the pending results.
    host.pump (std::chrono::milliseconds (120));
    // At 30 Hz a tick comes about every 33 ms, so 120 ms leaves room for roughly three and one
    // late tick does no harm.
    EXPECT_GT (host.timerCallbacks, 0);

    ClapOutputEvents reported;
    ClapInputEvents none;
    ASSERT_EQ (host.process (block, maxFrames, &none, &reported, nullptr), CLAP_PROCESS_CONTINUE);
    host.pump (std::chrono::milliseconds (10));
    // Process and flush write to the same list, so the check does not depend on which of the two
    // hands over the events.
    params->flush (plugin, none.get(), reported.get());

    // Radius: the mapped value first, then the next preset's, each inside its own gesture.
    std::vector<std::pair<uint16_t, double>> radiusEvents;
    // Gesture events carry no value, so they are recorded as 0.0 to be comparable with the
    // expected pairs.
    for (const auto& e : reported.events())
        if (e.paramId == ClapIds::radius)
            radiusEvents.emplace_back (e.type, e.type == CLAP_EVENT_PARAM_VALUE ? e.value : 0.0);
    const std::vector<std::pair<uint16_t, double>> expected {
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, 0.0 }, { CLAP_EVENT_PARAM_VALUE, 1.0 }, { CLAP_EVENT_PARAM_GESTURE_END, 0.0 },
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, 0.0 }, { CLAP_EVENT_PARAM_VALUE, 0.84 }, { CLAP_EVENT_PARAM_GESTURE_END, 0.0 },
    };
    ASSERT_EQ (radiusEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (radiusEvents[i].first, expected[i].first) << i;
        EXPECT_NEAR (radiusEvents[i].second, expected[i].second, 1e-6) << i;
    }

    // "Next Preset" loaded factory preset 1 with notification: its radius replaced the mapped one.
    EXPECT_NEAR (valueOf (ClapIds::radius), 0.84, 1e-6);
}

} // namespace Tavi::Testing
