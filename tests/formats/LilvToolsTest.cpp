/*
 * Runs lilv's command-line tools on the built LV2 bundle and checks the audio, timing and metadata
 * they report. The fixture gives each test its own folder and points LV2_PATH at the directory
 * holding the bundle; its run method starts a tool, keeps the printed text for checks and failure
 * messages, and returns the exit code. The audio test writes an input file, has a tool render it,
 * and compares the result with the processor run in-process.
 */
#include "TemporaryFolder.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Debian's lilv tools (lilv-utils) run the built Tavi.lv2 as a user would from a shell.
    class LilvTools : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dir = Tavi::Testing::makeTemporaryFolder ("tavi-lilv");
            ASSERT_TRUE (dir.isDirectory());
            ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override { dir.deleteRecursively(); }

        int run (const juce::StringArray& args)
        {
            juce::ChildProcess child;
            // A tool that cannot be started gives -1, so a test expecting 0 fails instead of
            // taking it for success.
            if (! child.start (args))
                return -1;
            // The text is read to its end before the wait, so a talkative tool cannot stall on a
            // full pipe.
            output = child.readAllProcessOutput();
            child.waitForProcessToFinish (120000);
            return (int) child.getExitCode();
        }

        juce::File dir;
        juce::String output;
    };

    juce::AudioBuffer<float> makeInput (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // The fixed seed gives the same noise on every run.
        juce::Random random (5);
        // The sine advances 0.02 radians per sample on the left, about 153 Hz at 48 kHz, and twice
        // that on the right, so swapped or merged channels would show. With noise of at most 0.025
        // either way, peaks stay within 0.275.
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * std::sin (0.02f * (float) i * (float) (ch + 1)) + 0.05f * (random.nextFloat() - 0.5f));
        return buffer;
    }

    bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
        // The writer is destroyed on return, which completes the header and closes the file before
        // a tool opens it.
        return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        // A missing or unreadable file gives null, which the test asserts on before using the
        // samples.
        if (reader == nullptr)
            return nullptr;
        auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
        return buffer;
    }
} // namespace

TEST_F (LilvTools, Lv2applyRendersWhatTheProcessorRenders)
{
    // lv2apply passes no host features, leaves the atom ports unconnected and runs one frame at
    // a time: the same processor fed one sample per block must give the same file.
    const auto input = makeInput (24000);
    const auto in = dir.getChildFile ("in.wav");
    const auto out = dir.getChildFile ("out.wav");
    ASSERT_TRUE (writeFloatWav (in, input));
    ASSERT_EQ (run ({ "lv2apply", "-i", in.getFullPathName(), "-o", out.getFullPathName(), TAVI_LV2_URI }), 0) << output;

    const auto rendered = readWav (out);
    ASSERT_NE (rendered, nullptr);
    ASSERT_EQ (rendered->getNumChannels(), 2);
    ASSERT_EQ (rendered->getNumSamples(), input.getNumSamples());

    Tavi::TaviAudioProcessor processor;
    // Prepared for blocks of one frame, to match how the tool runs the plug-in.
    processor.prepareToPlay (48000.0, 1);
    auto expected = input;
    juce::MidiBuffer midi;
    for (int i = 0; i < expected.getNumSamples(); ++i)
    {
        // A one-frame view at position i of the expected buffer; processing writes straight into
        // it.
        juce::AudioBuffer<float> frame (expected.getArrayOfWritePointers(), 2, i, 1);
        processor.processBlock (frame, midi);
    }

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (rendered->getSample (ch, i) - expected.getSample (ch, i)));
    EXPECT_LT (worst, 1.0e-6f);
    // Two silent results would also match, so the rendered file must carry a real signal: an RMS
    // level above 0.05 on the left channel.
    EXPECT_GT (rendered->getRMSLevel (0, 0, rendered->getNumSamples()), 0.05f);
}

TEST_F (LilvTools, Lv2benchTimesThePlugIn)
{
    // lv2bench offers only the URID map and skips a plug-in that requires anything more.
    ASSERT_EQ (run ({ "lv2bench", "-n", "96000", "-b", "512", TAVI_LV2_URI }), 0) << output;
    EXPECT_FALSE (output.contains ("skipping")) << output;
    EXPECT_FALSE (output.contains ("Failed")) << output;
    // The result is the last line once trailing blank space is trimmed. It ends with the plug-in's
    // URI, and getDoubleValue reads the number at its start, giving 0 if there is none.
    const auto line = juce::StringArray::fromLines (output.trim()).strings.getLast();
    EXPECT_TRUE (line.endsWith (TAVI_LV2_URI)) << output;
    EXPECT_GT (line.getDoubleValue(), 0.0) << output;
}

TEST_F (LilvTools, Lv2infoShowsTheMakerAndRequiresNoFeature)
{
    ASSERT_EQ (run ({ "lv2info", TAVI_LV2_URI }), 0) << output;
    EXPECT_TRUE (output.contains ("Tobrel Audio")) << output;
    // Only the rest of the email's own line is examined, so file URLs elsewhere in the listing do
    // not count.
    const auto email = output.fromFirstOccurrenceOf ("Author Email:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_FALSE (email.contains ("file:")) << "a file URL as the author's email\n" << output;

    // Every feature is optional: hosts without a URID map, options or block bounds (lv2apply,
    // lv2proc) can instantiate it.
    EXPECT_FALSE (output.contains ("Required Features:")) << output;
    // The search is confined to the text between the two headings, so a feature named in another
    // section cannot satisfy it. The names below are the ends of the full URIs, enough to identify
    // them.
    const auto optional = output.fromFirstOccurrenceOf ("Optional Features:", false, false)
                              .upToFirstOccurrenceOf ("Extension Data:", false, false);
    for (const auto* feature : { "urid#map", "options#options", "buf-size#boundedBlockLength" })
        EXPECT_TRUE (optional.contains (feature)) << feature << "\n" << output;
}
