/*
 * Renders one saved state over one input in-process and through the VST3, CLAP and LV2 builds, and
 * requires the three builds' output to equal the in-process output exactly. Each renderer receives
 * the same state bytes, wraps them the way its format's host delivers them, and processes in
 * blocks of 512 frames at 48 kHz. A renderer that cannot load its plug-in returns an empty buffer,
 * which the comparison reports as a large difference.
 */
#include "TemporaryFolder.h"
#include "Vst3TestHost.h"
#include "formats/ClapTestHost.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <clap/ext/state.h>

#include <cstdlib>
#include <cstring>

using namespace Tavi::Testing;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numSamples = 48000;

    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // A shape mismatch must not count as equal: an empty buffer from a failed renderer would
        // otherwise compare no samples and give 0.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return 1.0e9f;
        float worst = 0.0f;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return worst;
    }

    // One plug-in state: a factory preset with its LFOs, edited knobs, a lock and a mapping.
    juce::MemoryBlock makeState()
    {
        Tavi::TaviAudioProcessor p;
        p.presets.loadFactoryPreset (23, false);
        // The edits follow the preset load so that loading cannot overwrite them.
        p.setParameterPlain ("doppler", 0.8f, true);
        p.setParameterPlain ("manualX", -0.3f, true);
        p.knobLocks[2] = true;
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    juce::AudioBuffer<float> renderInProcess (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input)
    {
        Tavi::TaviAudioProcessor p;
        // The state goes in before preparation, the order the VST3 and CLAP renderers also keep,
        // so that each starts its first block from the same settings.
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.prepareToPlay (rate, blockSize);
        auto out = input;
        renderInBlocks (p, out, blockSize);
        return out;
    }

    juce::AudioBuffer<float> renderVst3 (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input)
    {
        auto instance = loadTaviVst3 (rate, blockSize);
        if (instance == nullptr)
            return {};
        // JUCE's VST3 hosting keeps the component's bytes as base64 inside its own XML.
        juce::XmlElement hostState ("VST3PluginState");
        // toBase64Encoding writes JUCE's own form, a byte count and a dot ahead of the characters,
        // which the hosting code decodes with the matching JUCE call; standard base64 would not be
        // accepted here.
        hostState.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
        juce::MemoryBlock hostBlob;
        // copyXmlToBinary adds the header by which JUCE recognises XML in a state blob; plain XML
        // text would not be recognised.
        juce::AudioProcessor::copyXmlToBinary (hostState, hostBlob);
        instance->setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
        instance->prepareToPlay (rate, blockSize);
        auto out = input;
        renderInBlocks (*instance, out, blockSize);
        return out;
    }

    juce::AudioBuffer<float> renderClap (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input)
    {
        ClapTestHost host { TAVI_CLAP_PATH };
        const auto* plugin = host.create ("audio.tobrel.tavi");
        if (plugin == nullptr || ! plugin->init (plugin))
            return {};
        const auto* stateExt = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);

        // Holds a reference to the state and not a copy, so the state has to stay alive until load
        // returns.
        struct Reader
        {
            const juce::MemoryBlock& bytes;
            size_t position = 0;
        } reader { state };
        clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    // The request is cut to what is left, so once the position
                                    // reaches the size the callback returns 0 and the plug-in sees
                                    // the end of the stream.
                                    const auto n = std::min<uint64_t> (size, r.bytes.getSize() - r.position);
                                    std::memcpy (data, static_cast<const char*> (r.bytes.getData()) + r.position, n);
                                    r.position += n;
                                    return (int64_t) n;
                                } };
        if (stateExt == nullptr || ! stateExt->load (plugin, &stream))
            return {};

        // The minimum of 1 and maximum of 512 frames cover the short last block: 48000 frames make
        // 93 full blocks and one of 384.
        if (! plugin->activate (plugin, rate, 1, (uint32_t) blockSize) || ! plugin->start_processing (plugin))
            return {};
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        ClapStereoBlock block ((uint32_t) blockSize, 2);
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - start);
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (block.input[ch].data(), input.getReadPointer (ch, start), sizeof (float) * (size_t) n);
            host.process (block, (uint32_t) n, nullptr, nullptr);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block.output[ch].data(), n);
        }
        // CLAP requires this order: processing stops before deactivation, and the plug-in is
        // deactivated before it is destroyed.
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        host.destroy();
        return out;
    }

    juce::AudioBuffer<float> renderLv2 (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input)
    {
        const auto dir = makeTemporaryFolder ("tavi-cross");
        const auto in = dir.getChildFile ("in.wav");
        const auto out = dir.getChildFile ("out.wav");
        const auto stateFile = dir.getChildFile ("state.txt");
        stateFile.replaceWithText (state.toBase64Encoding()); // the LV2 build's state string
        {
            // The inner scope destroys the writer before the host starts, which completes the WAV
            // header and closes the file.
            juce::WavAudioFormat wav;
            // At 32 bits JUCE writes float samples, so the input reaches the host without
            // rounding; an integer format would break the exact comparison. The writer takes
            // ownership of the stream.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (in), rate, 2, 32, {}, 0));
            writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
        }
        ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess child;
        juce::AudioBuffer<float> result;
        if (child.start (juce::StringArray { TAVI_LV2_HOST_PATH, TAVI_LV2_URI, in.getFullPathName(), out.getFullPathName(),
                                             "--block", juce::String (blockSize), "--state-in", stateFile.getFullPathName() }))
        {
            // Reading until the child closes its output comes before waiting, since a child
            // blocked on a full pipe would never exit.
            const auto log = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            juce::WavAudioFormat wav;
            if (child.getExitCode() == 0)
                if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (out.createInputStream().release(), true) })
                {
                    result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
                    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
                }
            // No frames means the host failed or its file could not be read; the log is added here
            // because the caller sees only a mismatch.
            if (result.getNumSamples() == 0)
                ADD_FAILURE() << log;
        }
        dir.deleteRecursively();
        return result;
    }
} // namespace

TEST (CrossFormat, OneStateRendersIdenticallyInEveryFormat)
{
    const auto state = makeState();
    const auto input = makeTestSignal (numSamples, rate, 5);
    const auto reference = renderInProcess (state, input);

    float change = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            change = std::max (change, std::abs (reference.getSample (ch, i) - input.getSample (ch, i)));
    // Without this check, builds that all passed the input straight through would agree with each
    // other and the test would prove nothing.
    ASSERT_GT (change, 0.05f) << "the preset changes the sound";

    // The tolerance is zero because state, input, rate and block size are the same for every
    // render.
    EXPECT_EQ (maxDifference (renderVst3 (state, input), reference), 0.0f) << "VST3";
    EXPECT_EQ (maxDifference (renderClap (state, input), reference), 0.0f) << "CLAP";
    EXPECT_EQ (maxDifference (renderLv2 (state, input), reference), 0.0f) << "LV2";
}
