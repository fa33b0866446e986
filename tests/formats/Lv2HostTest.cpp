/*
 * Runs the built LV2 bundle inside an external host process and compares what it leaves behind
 * with what the processor class does in this process. Each test writes its input files into a
 * temporary folder, starts the host through the fixture, then reads back the WAV or state text the
 * host wrote. The one exception is the last test, which reads the bundle's Turtle description and
 * starts no host. Renders are judged against another hosted render or an in-process one. The
 * host's printed text is kept in the fixture so that a failing assertion can show it.
 */
#include "TemporaryFolder.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Runs the built Tavi.lv2 in a separate process hosted by Debian's liblilv.
    class Lv2Host : public ::testing::Test
    {
    protected:
        // LV2_PATH has to name the folder that holds the bundle, not the bundle itself, because
        // lilv searches the listed folders for bundles. It is set in this process so that the
        // child started by runHost inherits it, and the final 1 replaces a value that was already
        // set.
        void SetUp() override
        {
            dir = Tavi::Testing::makeTemporaryFolder ("tavi-lv2");
            ASSERT_TRUE (dir.isDirectory());
            ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
        }

        // GoogleTest calls this after a failed assertion too, so the files of a failed run are
        // gone afterwards.
        void TearDown() override { dir.deleteRecursively(); }

        // Renders the input through the processor itself, in blocks, with a play head that reports
        // playing at a steady tempo from a beat (or with no play head for bpm 0).
        static juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, int blockSize, double bpm,
                                                         double startBeat = 0.0)
        {
            // Derives the position from a sample counter that the render loop advances, so a query
            // made during processBlock gets the position of the first sample of that block.
            struct SteadyPlayHead : juce::AudioPlayHead
            {
                double bpm = 120.0;
                double startBeat = 0.0;
                juce::int64 sample = 0;
                juce::Optional<PositionInfo> getPosition() const override
                {
                    PositionInfo info;
                    info.setBpm (bpm);
                    info.setIsPlaying (true);
                    info.setTimeInSamples (sample);
                    // Seconds times beats per second, added to the start. At 60 BPM from beat 6.5,
                    // sample 48000 is one second in and gives 7.5; at 120 BPM from 0 it gives 2.
                    info.setPpqPosition (startBeat + (double) sample / 48000.0 * bpm / 60.0);
                    return info;
                }
            } playHead;
            playHead.bpm = bpm;
            playHead.startBeat = startBeat;

            // Declared after the play head, so it is destroyed first and its pointer to the play
            // head never outlives the object.
            Tavi::TaviAudioProcessor processor;
            processor.prepareToPlay (48000.0, blockSize);
            if (bpm > 0.0)
                processor.setPlayHead (&playHead);
            // The copy is processed in place, so the caller's input stays as it was and can feed a
            // second render at another tempo.
            auto output = input;
            juce::MidiBuffer midi;
            for (int start = 0; start < output.getNumSamples(); start += blockSize)
            {
                // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then
                // 488.
                const int n = std::min (blockSize, output.getNumSamples() - start);
                // This buffer refers to the samples of output instead of copying them, so
                // processBlock writes straight into the result. The input must have at least two
                // channels.
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
                processor.processBlock (block, midi);
                // Advance only after the block is processed; doing it earlier would report every
                // position one block late in the music.
                playHead.sample += n;
            }
            return output;
        }

        // Largest absolute sample difference in the first two channels, over the shorter of the
        // two lengths. A missing tail does not count here, so a test that cares about the length
        // has to check it separately.
        static float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
                    worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            return worst;
        }

        // Runs the host on one input and returns what it rendered, or null when no readable WAV
        // came out. It uses EXPECT because GoogleTest's ASSERT macros need a function returning
        // void; callers therefore assert on the pointer before using it.
        std::unique_ptr<juce::AudioBuffer<float>> renderThroughHost (const juce::File& in, const juce::String& name,
                                                                    const juce::StringArray& options)
        {
            const auto out = dir.getChildFile (name);
            juce::StringArray args { in.getFullPathName(), out.getFullPathName() };
            args.addArray (options);
            EXPECT_EQ (runHost (args), 0) << output;
            double rate = 0.0;
            auto rendered = readWav (out, rate);
            EXPECT_NE (rendered, nullptr) << name;
            return rendered;
        }

        // Writes 32-bit samples, which JUCE stores as floats, so the signal is not rounded to
        // integers on its way to the host. The second channel has twice the frequency of the first
        // (about 474 Hz against 237 Hz), so the two channels can be told apart.
        juce::File writeStereoSine (int numSamples)
        {
            auto file = dir.getChildFile ("in.wav");
            juce::AudioBuffer<float> buffer (2, numSamples);
            for (int i = 0; i < numSamples; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.031f * (float) i * (float) (ch + 1)));
            juce::WavAudioFormat wav;
            // The writer takes over the output stream and completes the WAV header when it is
            // destroyed. That happens on return, before a caller can hand the file to the host.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 32, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
            return file;
        }

        // Puts the host program and the plug-in URI before the given arguments, and returns the
        // exit code. A host that cannot be started gives -1, which matches neither the 0 nor the 1
        // the tests expect, and leaves the text of the previous run in output.
        int runHost (const juce::StringArray& extra)
        {
            juce::StringArray args { TAVI_LV2_HOST_PATH, TAVI_LV2_URI };
            args.addArray (extra);
            juce::ChildProcess child;
            if (! child.start (args))
                return -1;
            // Drain the pipe before waiting: a child that prints more than the pipe holds would
            // otherwise block on its write and never exit.
            output = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            return (int) child.getExitCode();
        }

        // Returns null when the file is missing or is not a WAV, and sets sampleRate only on
        // success.
        static std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file, double& sampleRate)
        {
            auto stream = file.createInputStream(); // none when the host wrote nothing
            if (stream == nullptr)
                return nullptr;
            juce::WavAudioFormat wav;
            // Ownership of the stream passes to the reader; the true makes JUCE delete the stream
            // when no reader can be made, so neither path leaks it.
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
            if (reader == nullptr)
                return nullptr;
            sampleRate = reader->sampleRate;
            auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
            return buffer;
        }

        juce::File dir;
        // Standard output and standard error of the latest runHost call, replaced by each run.
        juce::String output;
    };
} // namespace

TEST_F (Lv2Host, RendersAWavFile)
{
    const auto in = writeStereoSine (48000);
    const auto out = dir.getChildFile ("out.wav");
    ASSERT_EQ (runHost ({ in.getFullPathName(), out.getFullPathName(), "--block", "480" }), 0) << output;

    double rate = 0.0;
    auto rendered = readWav (out, rate);
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (rendered->getNumChannels(), 2);
    EXPECT_EQ (rendered->getNumSamples(), 48000);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < rendered->getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (rendered->getSample (ch, i)));
        // Measured over the second half only, so the start of the render does not count. The
        // input's RMS is about 0.21 (0.3 / √2), which makes 0.01 a check against silence and not a
        // level check.
        EXPECT_GT (rendered->getRMSLevel (ch, 24000, 24000), 0.01f) << ch;
    }
}

// The state goes from a processor here to base64 text, through the hosted plug-in's restore and
// save, and into a fresh processor. Values that differ on arrival were lost in the LV2 build or in
// the text form.
TEST_F (Lv2Host, StateBytesCrossIntoTheLv2Build)
{
    Tavi::TaviAudioProcessor source;
    source.setParameterPlain ("radius", 0.125f, true);
    source.setParameterPlain ("mode", 3.0f, true);
    source.setParameterPlain ("headModel", 1.0f, true);
    juce::String error;
    ASSERT_TRUE (source.hrtf.loadFile (TAVI_KEMAR_SOFA, error)) << error; // a user's SOFA file, saved by its path
    juce::MemoryBlock state;
    source.getStateInformation (state);

    const auto stateIn = dir.getChildFile ("state-in.txt");
    const auto stateOut = dir.getChildFile ("state-out.txt");
    ASSERT_TRUE (stateIn.replaceWithText (state.toBase64Encoding()));

    const auto in = writeStereoSine (4800);
    const auto out = dir.getChildFile ("out.wav");
    ASSERT_EQ (runHost ({ in.getFullPathName(), out.getFullPathName(), "--state-in", stateIn.getFullPathName(),
                          "--state-out", stateOut.getFullPathName() }),
               0)
        << output;

    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (stateOut.loadFileAsString()));
    Tavi::TaviAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Relies on radius being the parameter at index 4 and on its normalised value equalling its
    // plain one, 0.125 in both. Reordering the parameters breaks this line and the same lookup in
    // the next test.
    EXPECT_FLOAT_EQ (restored.getParameters()[4]->getValue(), 0.125f);
    EXPECT_EQ (restored.makeEngineSettings().mode, 3);
    EXPECT_EQ (restored.makeEngineSettings().headModel, 1);
    EXPECT_EQ (restored.hrtf.getUserPath(), TAVI_KEMAR_SOFA);
    EXPECT_EQ (restored.hrtf.getNotice(), "");
}

// The text a host keeps for the state is "<size>.<base64 digits>". One whose size the digits
// cannot fill is refused before anything is decoded (a negative size used to wrap round to a huge
// allocation); one that decodes to bytes that are not a state, or to a state above the cap,
// leaves the plug-in as it was.
TEST_F (Lv2Host, StateTextsAreCheckedBeforeTheyAreDecoded)
{
    Tavi::TaviAudioProcessor source;
    source.setParameterPlain ("radius", 0.125f, true);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto valid = state.toBase64Encoding();

    // An ordinary state with one extra property of 5,242,880 characters, so only its size sets it
    // apart. The cap must stay below that for the last case to mean anything.
    auto big = source.copyParameterState();
    big.setProperty ("junk", juce::String::repeatedString ("x", 5 << 20), nullptr);
    juce::MemoryBlock bigState;
    juce::AudioProcessor::copyXmlToBinary (*big.createXml(), bigState);

    // accepted says whether the host gets past decoding and exits with 0; restored says whether
    // the radius then arrives. Both are needed because a text can decode properly and still hold
    // no usable state.
    struct Case
    {
        const char* what;
        // Raw bytes and not a string, because one case contains a zero byte in the middle.
        juce::MemoryBlock text;
        bool accepted;
        bool restored;
    };
    const auto bytes = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    auto withNul = bytes (valid);
    // The length is given explicitly because the text starts with a zero byte and would count as
    // empty. What follows the zero looks like a refused text with a negative size, so the case
    // passes only if reading stops at the zero.
    withNul.append ("\0-5.AAAA", 8);

    // A base64 digit carries 6 bits, so eight digits hold 48 bits, or 6 bytes. A size of 7 is
    // therefore the smallest that eight digits cannot fill.
    const Case cases[] {
        { "the plug-in's own text", bytes (valid), true, true },
        { "text after a zero byte", withNul, true, true },
        { "a negative size", bytes ("-5.AAAAAAAA"), false, false },
        { "the most negative size", bytes ("-2147483648.AAAAAAAA"), false, false },
        { "2 GB for eight digits", bytes ("2147483647.AAAAAAAA"), false, false },
        { "eleven digits of size", bytes ("10000000000.AAAAAAAA"), false, false },
        { "more bytes than the digits hold", bytes ("7.AAAAAAAA"), false, false },
        { "no size", bytes (".AAAAAAAA"), false, false },
        { "no dot", bytes ("1234"), false, false },
        { "digits that decode to no state", bytes ("6.\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8"), true, false },
        { "a state above the cap", bytes (bigState.toBase64Encoding()), true, false },
    };

    const auto in = writeStereoSine (480);
    const auto out = dir.getChildFile ("out.wav");
    const auto stateIn = dir.getChildFile ("state-in.txt");
    const auto stateOut = dir.getChildFile ("state-out.txt");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (stateIn.replaceWithData (c.text.getData(), c.text.getSize()));
        // Without this, a host that saved nothing would pass on the file left by the case before.
        stateOut.deleteFile();
        const int exitCode = runHost ({ in.getFullPathName(), out.getFullPathName(), "--state-in", stateIn.getFullPathName(),
                                        "--state-out", stateOut.getFullPathName() });
        // A refused text must end in the host's own error exit and message, which a crash would
        // not produce. There is no saved state to look at afterwards.
        if (! c.accepted)
        {
            EXPECT_EQ (exitCode, 1) << output;
            EXPECT_TRUE (output.contains ("state restore refused")) << output;
            continue;
        }
        ASSERT_EQ (exitCode, 0) << output;
        juce::MemoryBlock saved;
        ASSERT_TRUE (saved.fromBase64Encoding (stateOut.loadFileAsString()));
        Tavi::TaviAudioProcessor restored;
        ASSERT_TRUE (restored.restoreStateInformation (saved.getData(), (int) saved.getSize()));
        // Checks both directions: the radius must be 0.125 where a restore is expected and must
        // differ where it is not. This works only while the default radius is something other than
        // 0.125.
        EXPECT_EQ (restored.getParameters()[4]->getValue() == 0.125f, c.restored);
    }
}

TEST_F (Lv2Host, HostFeaturesOfEveryKindRenderTheSame)
{
    // Block lengths as 4-byte or 8-byte atom:Int (Audacity's), or no options and no bound at all:
    // blocks longer than the default preparation (4096) are processed in slices of it.
    const auto in = writeStereoSine (144000);
    const auto reference = renderThroughHost (in, "reference.wav", { "--block", "4096" });
    ASSERT_NE (reference, nullptr);
    // If the reference were silent, silent renders would match it and the comparisons below would
    // prove nothing.
    ASSERT_GT (reference->getRMSLevel (0, 0, reference->getNumSamples()), 0.01f);

    struct Case { const char* name; juce::StringArray options; };
    const Case cases[] {
        { "int64 options", { "--block", "4096", "--options", "int64" } },
        { "int64 options, unbounded", { "--block", "4096", "--options", "int64", "--bounded", "no" } },
        { "no options, unbounded, long blocks", { "--block", "8192", "--options", "none", "--bounded", "no" } },
    };
    for (const auto& c : cases)
    {
        // The label becomes the file name, "int64_options.wav" for the first case, so a case
        // cannot read another one's render.
        const auto rendered = renderThroughHost (in, juce::String (c.name).replaceCharacter (' ', '_') + ".wav", c.options);
        ASSERT_NE (rendered, nullptr) << c.name;
        EXPECT_EQ (rendered->getNumSamples(), 144000) << c.name;
        // Exactly zero, with no tolerance. A block of 8192 splits into two slices of 4096, so its
        // edges fall where the reference has them.
        EXPECT_EQ (maxDifference (*rendered, *reference), 0.0f) << c.name;
    }
}

TEST_F (Lv2Host, KeepsTheHostTempoBetweenPositionEvents)
{
    // The host reports 60 BPM, playing, with the first block only: the orbit must stay locked to
    // 60 BPM (the in-process render with a play head reporting it on every block), not fall back
    // to 120 BPM after one block.
    const auto in = writeStereoSine (4 * 48000);
    const auto hosted = renderThroughHost (in, "tempo.wav", { "--block", "512", "--transport", "60" });
    ASSERT_NE (hosted, nullptr);

    double rate = 0.0;
    // The in-process renders start from the samples in the file, the same ones the host read.
    const auto input = readWav (in, rate);
    ASSERT_NE (input, nullptr);
    const auto locked = renderInProcess (*input, 512, 60.0);
    const auto unlocked = renderInProcess (*input, 512, 120.0);
    EXPECT_LT (maxDifference (*hosted, locked), 1.0e-4f);
    // The control for the line above: if the tempo had no audible effect, the match with the
    // locked render would say nothing about which tempo was used.
    EXPECT_GT (maxDifference (*hosted, unlocked), 0.01f) << "the tempo makes a difference to the render";
}

TEST_F (Lv2Host, TakesThePositionAsArdourSendsItOnAnAudioTrack)
{
    // Ardour 7.3 writes the position only into the input sequence that takes no MIDI, as the bar
    // and the beat in it (no time:beat). The orbit follows the tempo and the position (beat 6.5).
    const auto in = writeStereoSine (4 * 48000);
    const auto hosted = renderThroughHost (in, "ardour.wav",
                                           { "--block", "512", "--transport", "60", "--beat", "6.5", "--position-as", "ardour" });
    ASSERT_NE (hosted, nullptr);

    double rate = 0.0;
    const auto input = readWav (in, rate);
    ASSERT_NE (input, nullptr);
    // Four seconds at 60 BPM run from beat 6.5 to 10.5. The second render has the same tempo but
    // starts at beat 0, so only the position separates the two.
    const auto locked = renderInProcess (*input, 512, 60.0, 6.5);
    const auto fromBarOne = renderInProcess (*input, 512, 60.0, 0.0);
    EXPECT_LT (maxDifference (*hosted, locked), 1.0e-4f);
    EXPECT_GT (maxDifference (*hosted, fromBarOne), 0.01f) << "the position makes a difference to the render";
}

TEST_F (Lv2Host, ScalePointsSelectTheChoiceTheyName)
{
    // A host that offers a stepped parameter's labelled choices sends the scale point's value in a
    // patch:Set, which the plug-in reads in the parameter's own range.
    const auto ttl = juce::File (TAVI_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (ttl.contains ("lv2:scalePoint"));

    Tavi::TaviAudioProcessor processor;
    // Counts the points compared, since a change in the Turtle layout could leave the inner loop
    // with nothing to do and the test would still pass.
    int checked = 0;
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (param, nullptr);
        // Cuts out one parameter's statement, from the line holding just its name to the full stop
        // that ends it. The newlines around the name keep an ID from matching a longer one that
        // begins with it. An ID that is not found gives an empty string, which the next assertion
        // catches.
        const auto block = ttl.fromFirstOccurrenceOf ("\nplug:" + param->getParameterID() + "\n", false, false)
                               .upToFirstOccurrenceOf (" .\n", false, false);
        ASSERT_TRUE (block.contains ("a lv2:Parameter")) << param->getParameterID();
        const auto minimum = block.fromFirstOccurrenceOf ("lv2:minimum ", false, false).getFloatValue();
        const auto maximum = block.fromFirstOccurrenceOf ("lv2:maximum ", false, false).getFloatValue();

        const auto points = block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false);
        // Each pass steps past the next label and needs the label to come before its value. After
        // the last point the remaining text is empty and the loop ends; a parameter without scale
        // points never enters it.
        for (auto point = points.fromFirstOccurrenceOf ("rdfs:label \"", false, false); point.contains ("rdf:value ");
             point = point.fromFirstOccurrenceOf ("rdfs:label \"", false, false))
        {
            const auto label = point.upToFirstOccurrenceOf ("\"", false, false);
            const auto value = point.fromFirstOccurrenceOf ("rdf:value ", false, false).getFloatValue();
            EXPECT_GE (value, minimum) << param->getParameterID() << " " << label;
            EXPECT_LE (value, maximum) << param->getParameterID() << " " << label;
            // The file's value is in the parameter's own range, while JUCE sets parameters from 0
            // to 1. In a linear range of 0 to 4, for example, a 3 becomes 0.75.
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            EXPECT_EQ (param->getCurrentValueAsText(), label) << param->getParameterID() << " at " << value;
            ++checked;
        }
    }
    EXPECT_GT (checked, 8) << "the stepped parameters have scale points";
}
