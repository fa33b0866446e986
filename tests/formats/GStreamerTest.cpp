/*
 * Sends a generated tone through the LV2 build in a GStreamer pipeline, recording both the tone
 * and the result, then runs the processor in-process on the recorded tone and compares. Both
 * recordings are read into memory before the temporary folder is deleted. The test is skipped when
 * the launcher cannot be started or does not know the element.
 */
#include "TemporaryFolder.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes ownership of the released stream; a null reader becomes a null result,
        // which the caller asserts on.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return nullptr;
        auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
        return buffer;
    }
} // namespace

TEST (GStreamer, Lv2ElementRendersWhatTheProcessorRenders)
{
    // GStreamer's lv2 element (gst-plugins-bad) as a user pipes audio through it: it starts the
    // lv2:enabled port at 0 whatever its default, which must not bypass the plug-in.
    const auto dir = Tavi::Testing::makeTemporaryFolder ("tavi-gst");
    const auto in = dir.getChildFile ("in.wav");
    const auto out = dir.getChildFile ("out.wav");
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    ::setenv ("GST_REGISTRY", dir.getChildFile ("registry.bin").getFullPathName().toRawUTF8(), 1);

    // The element is named after the plug-in's URI; the tee keeps a copy of what went in.
    juce::StringArray args { "gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=240", "samplesperbuffer=1024", "freq=330",
                             "volume=0.5", "!", "audio/x-raw,format=F32LE,rate=48000,channels=2,layout=interleaved", "!",
                             "tee", "name=t", "!", "queue", "!", "wavenc", "!", "filesink", "location=" + in.getFullPathName(),
                             "t.", "!", "queue", "!", "tobrel-audio-plugins-tavi", "!", "wavenc", "!", "filesink",
                             "location=" + out.getFullPathName() };
    juce::ChildProcess gst;
    if (! gst.start (args))
    {
        dir.deleteRecursively();
        GTEST_SKIP() << "gst-launch-1.0 is not installed";
    }
    // Draining the output first keeps the child from blocking on a full pipe while the test waits
    // for it.
    const auto log = gst.readAllProcessOutput();
    ASSERT_TRUE (gst.waitForProcessToFinish (60000)) << log;
    // This is looked for before the exit code is asserted, because a missing element also makes
    // the launcher fail and should skip the test.
    if (log.contains ("no element \"tobrel-audio-plugins-tavi\""))
    {
        dir.deleteRecursively();
        GTEST_SKIP() << "GStreamer's lv2 element (gstreamer1.0-plugins-bad) is not installed";
    }
    ASSERT_EQ (gst.getExitCode(), 0u) << log;

    const auto input = readWav (in);
    const auto rendered = readWav (out);
    // Deleting before the assertions removes the folder even when one of them ends the test.
    dir.deleteRecursively();
    ASSERT_NE (input, nullptr);
    ASSERT_NE (rendered, nullptr);
    ASSERT_EQ (rendered->getNumChannels(), 2);
    // The source sends 240 buffers of 1024 frames, so 245760 frames must arrive: none lost and no
    // tail added.
    ASSERT_EQ (rendered->getNumSamples(), 240 * 1024);

    Tavi::TaviAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    // A copy, because processing overwrites it and the untouched input is needed for the bypass
    // check.
    auto expected = *input;
    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 1024)
    {
        // The block points into the expected buffer's channels without copying, so processBlock
        // leaves its result in place.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, 1024);
        processor.processBlock (block, midi);
    }

    float worst = 0.0f, fromInput = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (rendered->getSample (ch, i) - expected.getSample (ch, i)));
            fromInput = std::max (fromInput, std::abs (rendered->getSample (ch, i) - input->getSample (ch, i)));
        }
    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_GT (fromInput, 0.1f) << "the plug-in processed, not bypassed";
}
