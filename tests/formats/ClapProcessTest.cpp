/*
 * Exercises the audio side of the CLAP plug-in: declared ports, a full life cycle, unusual channel
 * and block layouts, and memory use while processing. Where samples are compared, an event in the
 * block itself switches bypass on; the output must then equal the input exactly, so a lost,
 * shifted or repeated part shows without a model of the effect. The two input channels carry
 * different sines, so swapping them is noticed as well. Except where a refusal is wanted,
 * activate() comes before host.process().
 */
#include "formats/ClapAllocationProbe.h"
#include "formats/ClapPluginFixture.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Testing
{

namespace
{
    // offset is the number of frames already produced, so consecutive blocks join without a jump:
    // at offset 512 the block begins at 512 / 48000 s, about 10.67 ms. The divisor has to match
    // the fixture's sampleRate.
    void fillSines (ClapStereoBlock& block, uint32_t numFrames, uint32_t offset = 0)
    {
        for (uint32_t i = 0; i < numFrames; ++i)
        {
            const double t = (offset + i) / 48000.0;
            block.input[0][i] = (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * t));
            block.input[1][i] = (float) (0.25 * std::sin (2.0 * M_PI * 1000.0 * t));
        }
    }

    clap_event_transport_t playingTransport (double bpm, double beats)
    {
        clap_event_transport_t t {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        t.tempo = bpm;
        // CLAP holds beats as fixed-point integers, so 16.0 beats becomes 16 times
        // CLAP_BEATTIME_FACTOR; rounding keeps fractions from being cut downwards.
        t.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
        t.tsig_num = 4;
        t.tsig_denom = 4;
        return t;
    }
} // namespace

using ClapProcess = ClapPluginFixture;

TEST_F (ClapProcess, DeclaresStereoPortsMidiInputNoLatencyAndQuarterSecondTail)
{
    const auto* audio = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* notes = host.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    const auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    const auto* tail = host.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_TRUE (audio && notes && latency && tail);

    for (const bool isInput : { true, false })
    {
        ASSERT_EQ (audio->count (plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (audio->get (plugin, 0, isInput, &info));
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        // Names port id 0 as the partner for in-place processing, the layout that
        // InPlaceBuffersAreAllowed runs.
        EXPECT_EQ (info.in_place_pair, 0u);
        // There is one port in each direction, so index 1 is the first past the end.
        EXPECT_FALSE (audio->get (plugin, 1, isInput, &info));
    }

    ASSERT_EQ (notes->count (plugin, true), 1u);
    EXPECT_EQ (notes->count (plugin, false), 0u);
    clap_note_port_info_t note {};
    ASSERT_TRUE (notes->get (plugin, 0, true, &note));
    // Raw MIDI is preferred, yet CLAP's own note events are accepted too; the life cycle test
    // sends both kinds.
    EXPECT_EQ (note.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
    EXPECT_NE (note.supported_dialects & CLAP_NOTE_DIALECT_CLAP, 0u);

    // The tail is counted in frames, so it depends on the sample rate that activate() passes.
    activate();
    EXPECT_EQ (latency->get (plugin), 0u);
    EXPECT_EQ (tail->get (plugin), 12000u); // 0.25 s at 48 kHz
}

TEST_F (ClapProcess, RunsTheFullLifecycleWithTransportParameterAndMidiEvents)
{
    // JUCE's message loop is handed to the host from init on: a timer and the message queue's descriptor.
    EXPECT_EQ (host.timers.size(), 1u);
    EXPECT_GE (host.fds.size(), 1u);

    activate();
    ClapStereoBlock block (maxFrames, 2);
    fillSines (block, maxFrames);

    ClapInputEvents in;
    in.addParamValue (ClapIds::radius, 0.4);
    in.addParamValue (ClapIds::bypass, 1.0); // the engine's bypass is exact from the first block
    // A control change for controller 74 at frame 17, then a note at frame 100. They follow the
    // parameter values because CLAP wants an event list sorted by time.
    in.addMidi (0xb0, 74, 100, 17);
    in.addNote (true, 0, 60, 0.8, 100);
    const auto transport = playingTransport (128.0, 16.0);
    ClapOutputEvents out;

    ASSERT_EQ (host.process (block, maxFrames, &in, &out, &transport), CLAP_PROCESS_CONTINUE);
    EXPECT_NEAR (valueOf (ClapIds::radius), 0.4, 1e-6);
    EXPECT_TRUE (out.events().empty()); // host changes are not echoed

    // Bypassed from the start: the whole block reached the processor and came back dry.
    EXPECT_EQ (block.output[0], block.input[0]);
    EXPECT_EQ (block.output[1], block.input[1]);

    // The timer can fire only while the host runs its loop, so the test gives it 60 ms.
    host.pump (std::chrono::milliseconds (60));
    EXPECT_GT (host.timerCallbacks, 0);

    // Shut down by hand, so the test can look at the host after destruction: the timer and the
    // descriptors must be unregistered by then. With the flags cleared TearDown() skips the first
    // two calls, but it still calls host.destroy() again.
    plugin->stop_processing (plugin);
    processing = false;
    plugin->deactivate (plugin);
    active = false;
    host.destroy();
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

TEST_F (ClapProcess, MonoInputIsCopiedToBothOutputs)
{
    const auto* config = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* audio = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_TRUE (config && audio);
    ASSERT_EQ (config->count (plugin), 2u);

    clap_audio_ports_config_t mono {};
    ASSERT_TRUE (config->get (plugin, 1, &mono));
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_EQ (mono.main_output_channel_count, 2u);

    struct Case
    {
        const char* name;
        bool selectMonoConfig; // else the host hands one channel to the stereo input anyway
    };
    for (const auto& c : { Case { "mono-to-stereo config", true }, Case { "one channel on the stereo port", false } })
    {
        SCOPED_TRACE (c.name);
        // Must come before activate(). The first pass leaves the mono configuration selected, so
        // the second one explicitly goes back to id 0, which the channel check below expects to be
        // stereo.
        ASSERT_TRUE (config->select (plugin, c.selectMonoConfig ? mono.id : 0));

        clap_audio_port_info_t input {};
        ASSERT_TRUE (audio->get (plugin, 0, true, &input));
        EXPECT_EQ (input.channel_count, c.selectMonoConfig ? 1u : 2u);

        activate();
        EXPECT_FALSE (config->select (plugin, 0)) << "no port change while active";

        ClapStereoBlock block (maxFrames, 1);
        fillSines (block, maxFrames);
        // The sines never exceed 0.5, so a 9 left in the buffer means the right channel was not
        // written.
        std::fill (block.output[1].begin(), block.output[1].end(), 9.0f);
        ClapInputEvents bypassed;
        bypassed.addParamValue (ClapIds::bypass, 1.0);
        ASSERT_EQ (host.process (block, maxFrames, &bypassed, nullptr), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (block.output[0], block.input[0]);
        // The right output is compared with input channel 0, the single channel the host supplied.
        EXPECT_EQ (block.output[1], block.input[0]);

        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        // Cleared so that the next pass can activate afresh and TearDown() does not stop the
        // plug-in twice.
        active = processing = false;
    }
}

TEST_F (ClapProcess, BlocksLongerThanThePreparedSizeAreProcessedWhole)
{
    activate (16384); // prepared in parts of 8192 frames
    // Exceeds even the 16384 frames announced to activate(). In parts of 8192 it splits into 8192
    // + 8192 + 3616, so a shorter last part is covered too.
    const uint32_t frames = 20000;
    ClapStereoBlock block (frames, 2);
    fillSines (block, frames);
    for (auto& channel : block.output)
        std::fill (channel.begin(), channel.end(), 9.0f);
    ClapInputEvents bypassed;
    bypassed.addParamValue (ClapIds::bypass, 1.0);

    ASSERT_EQ (host.process (block, frames, &bypassed, nullptr), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (block.output[0], block.input[0]);
    EXPECT_EQ (block.output[1], block.input[1]);
}

TEST_F (ClapProcess, InPlaceBuffersAreAllowed)
{
    activate();
    ClapStereoBlock block (maxFrames, 2);
    fillSines (block, maxFrames);
    // In place, the plug-in reads its input from the output buffers, so the sines go there first.
    // block.input stays untouched as the reference for the comparison.
    std::copy (block.input[0].begin(), block.input[0].end(), block.output[0].begin());
    std::copy (block.input[1].begin(), block.input[1].end(), block.output[1].begin());
    block.inputBuffer.data32 = block.outputPointers; // the host hands one buffer for both
    ClapInputEvents bypassed;
    bypassed.addParamValue (ClapIds::bypass, 1.0);

    ASSERT_EQ (host.process (block, maxFrames, &bypassed, nullptr), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (block.output[0], block.input[0]);
    EXPECT_EQ (block.output[1], block.input[1]);
}

TEST_F (ClapProcess, ProcessAllocatesNothing)
{
    if (! ClapAllocationProbe::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    activate();
    ClapStereoBlock block (maxFrames, 2);
    ClapInputEvents in;
    // The 64 rounds add five events each, 320 in all. Radius runs through 0.0 to 0.9 and mode
    // through 0 to 5; the latest event falls at 63 * 4 + 2 = 254, inside the 512-frame block.
    for (uint32_t i = 0; i < 64; ++i)
    {
        in.addParamValue (ClapIds::radius, (i % 10) / 10.0, i);
        in.addParamValue (ClapIds::mode, i % 6, i);
        in.addMidi (0xb0, 1, (uint8_t) i, i * 4);
        in.addMidi (0xe0, 0, (uint8_t) i, i * 4 + 1);
        in.addNote (i % 2 == 0, 0, (int16_t) (36 + i), 0.5, i * 4 + 2);
    }
    ClapOutputEvents out;
    const auto transport = playingTransport (96.0, 0.0);

    // Created after the block, the events and the transport, so that the memory they take stays
    // out of the counts.
    ClapAllocationProbe probe;
    for (int b = 0; b < 50; ++b)
    {
        fillSines (block, maxFrames, (uint32_t) b * maxFrames);
        // Every other block passes a null transport, so processing both with and without host
        // timing is covered.
        host.process (block, maxFrames, &in, &out, b % 2 == 0 ? &transport : nullptr);
    }
    EXPECT_EQ (probe.allocations(), 0);
    EXPECT_EQ (probe.deallocations(), 0);
}

TEST_F (ClapProcess, RefusesToProcessWhenNotActive)
{
    ClapStereoBlock block (64, 2);
    EXPECT_EQ (host.process (block, 64, nullptr, nullptr), CLAP_PROCESS_ERROR);
    // A sample rate of zero and a maximum of zero frames are both refused. The fixture's flags
    // stay false, so TearDown() only destroys the plug-in.
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 512));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 0));
}

} // namespace Tavi::Testing
