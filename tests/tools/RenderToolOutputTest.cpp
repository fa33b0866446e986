/*
 * Checks what successful renders produce: audio files, saved states, plots, snapshots and printed
 * lists. Tests run the tool through the fixture's render(), or runTool directly for the lists,
 * then read the result back and compare it with values computed in the test or with a processor
 * created there. Audio is compared sample by sample, often with mix at 0 so that the output equals
 * the input. Settings are checked through the state the tool writes with --state-out. Tests that
 * need presets or a display skip when those are not available.
 */
#include "ToolTestSupport.h"
#include "plugin/TaviAudioProcessor.h"
#include "tools/common/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    class RenderToolOutput : public testing::Test
    {
    protected:
        juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

        // Every run made through here must finish with exit code 0; a failure prints the arguments
        // and the tool's output. The run is returned for tests that look at the output too.
        ToolRun render (const juce::StringArray& args)
        {
            auto run = runTool (renderCommand (args));
            EXPECT_TRUE (run.finished);
            EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << "\n" << run.output;
            return run;
        }

        ScratchFolder scratch;
    };

    // True once the preset manager loads factory presets (it may still be a stub).
    bool factoryPresetsLoad()
    {
        // Sets the radius to 0.1, loads preset 0 and looks whether the radius moved. This relies
        // on that preset having a radius other than 0.1, since an equal one would look like a load
        // that did nothing.
        TaviAudioProcessor p;
        p.setParameterPlain (ParamIDs::radius, 0.1f, false);
        p.presets.loadFactoryPreset (0, false);
        return std::abs (p.parameters.getRawParameterValue (ParamIDs::radius)->load() - 0.1f) > 1.0e-6f;
    }

    // Compares for exact equality, with no tolerance. Differences are counted so that a bad render
    // gives one failure and not thousands. The length check comes first because the loop reads
    // both buffers with the same index; its ASSERT leaves only this helper, not the calling test.
    void expectSameSamples (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        int differences = 0;
        for (int i = 0; i < a.getNumSamples(); ++i)
            differences += a.getSample (channelA, i) != b.getSample (channelB, i) ? 1 : 0;
        EXPECT_EQ (differences, 0) << "channel " << channelA << " vs " << channelB;
    }
} // namespace

TEST_F (RenderToolOutput, GeneratedRenderHasTheAskedFormatAndLength)
{
    struct Case
    {
        const char* bits;
        int expectedBits;
        bool floatingPoint;
        double rate;
        double seconds;
        bool tail;
        int block;
    };
    // Each row changes several things at once, with blocks from a single sample up to 4096, so the
    // length must be right for blocks that do not divide it evenly.
    const Case cases[] {
        { "16", 16, false, 44100.0, 0.5, false, 512 },
        { "24", 24, false, 96000.0, 0.3, true, 100 },
        { "32f", 32, true, 48000.0, 1.25, false, 4096 },
        { "32f", 32, true, 22050.0, 0.2, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        const auto out = scratch.file ("out.wav");
        // Both --tail and --playing stand alone without a value, so either can fill the same place
        // in the list.
        const auto run = render ({ "--quiet", "--generate", "noise", "--seconds", juce::String (c.seconds), "--rate",
                                   juce::String (c.rate), "--bits", c.bits, "--block", juce::String (c.block),
                                   c.tail ? "--tail" : "--playing", out.getFullPathName() });
        EXPECT_TRUE (run.output.isEmpty()) << run.output; // --quiet

        const auto audio = readAudio (out);
        ASSERT_TRUE (audio.ok);
        EXPECT_EQ (audio.sampleRate, c.rate);
        EXPECT_EQ (audio.numChannels, 2);
        EXPECT_EQ (audio.bitsPerSample, c.expectedBits);
        EXPECT_EQ (audio.floatingPoint, c.floatingPoint);
        // The tail adds a quarter of a second, and both parts are rounded separately. At 22050 Hz,
        // 0.2 s is 4410 frames and the tail 5512.5, rounded to 5513, which gives 9923.
        const auto expectedLength = std::llround (c.seconds * c.rate) + (c.tail ? std::llround (0.25 * c.rate) : 0);
        EXPECT_EQ (audio.samples.getNumSamples(), expectedLength);
        // Guards against a file of the right length that holds only silence.
        EXPECT_GT (audio.samples.getMagnitude (0, 0, audio.samples.getNumSamples()), 0.0f);
    }
}

// With mix 0 the processor returns its input exactly, so what arrives shows how the tool fed it:
// a mono file on a mono bus (copied to both outputs), a stereo file channel by channel,
// and a stereo file with --mono mixed down to one channel.
TEST_F (RenderToolOutput, InputReachesTheProcessorOnTheRightBus)
{
    const double rate = 44100.0;
    const int length = 20000;
    // A sine on the left and noise on the right: with two unlike channels, a swap or an unwanted
    // mix cannot go unnoticed.
    auto stereo = Tools::generateSignal ({ Tools::SignalSpec::Kind::sine, 330.0 }, 2, length, rate, 120.0);
    juce::AudioBuffer<float> noise (1, length);
    Tools::fillNoise (noise, 0.3f, 99);
    stereo.copyFrom (1, 0, noise, 0, 0, length);
    ASSERT_TRUE (writeWav (scratch.file ("stereo.wav"), stereo, rate));

    juce::AudioBuffer<float> mono (1, length);
    mono.copyFrom (0, 0, stereo, 0, 0, length);
    ASSERT_TRUE (writeWav (scratch.file ("mono.wav"), mono, rate));

    // The expected mixdown is the plain average (L + R) * 0.5. The samples are compared exactly,
    // so the tool has to arrive at the very same floats.
    juce::AudioBuffer<float> mixedDown (1, length);
    mixedDown.copyFrom (0, 0, stereo, 0, 0, length);
    mixedDown.addFrom (0, 0, stereo, 1, 0, length);
    mixedDown.applyGain (0.5f);

    struct Case
    {
        const char* what;
        const char* input;
        bool monoOption;
        const juce::AudioBuffer<float>* expected;
        // The channel of the expected buffer that each output side must equal: 0 and 0 for a mono
        // source, 0 and 1 for stereo.
        int leftSource, rightSource;
    };
    const Case cases[] {
        { "mono file", "mono.wav", false, &mono, 0, 0 },
        { "stereo file", "stereo.wav", false, &stereo, 0, 1 },
        { "stereo file, --mono", "stereo.wav", true, &mixedDown, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 333 does not divide 20000: after 60 blocks, 20 samples are left for a short last one,
        // which must arrive as well.
        juce::StringArray args { "--quiet", "--set", "mix=0", "--block", "333" };
        if (c.monoOption)
            args.add ("--mono");
        args.addArray ({ path (c.input), path ("out.wav") });
        render (args);

        const auto out = readAudio (scratch.file ("out.wav"));
        ASSERT_TRUE (out.ok);
        ASSERT_EQ (out.numChannels, 2);
        EXPECT_EQ (out.sampleRate, rate);
        expectSameSamples (out.samples, 0, *c.expected, c.leftSource);
        expectSameSamples (out.samples, 1, *c.expected, c.rightSource);
    }
}

// Generated signals are the same whatever the block size, and equal the tools' own generator;
// drum hits and clicks that straddle block boundaries show a fault here.
TEST_F (RenderToolOutput, GeneratedInputDoesNotDependOnTheBlockSize)
{
    // 1.3 s are 62400 frames. At 137 BPM a quarter lasts about 21021.9 samples, so beats fall
    // between samples and seldom meet a block edge.
    const double rate = 48000.0, seconds = 1.3, bpm = 137.0;
    for (const char* kind : { "noise", "sine:997", "clicks", "drums", "impulse" })
    {
        SCOPED_TRACE (kind);
        // The result is dereferenced unchecked, so a kind added to the list must be one that the
        // parser accepts.
        const auto expected = Tools::generateSignal (*Tools::parseSignalSpec (kind), 2, (int) std::llround (seconds * rate), rate, bpm);
        // The small block splits the signal into 1686 blocks with 18 samples over, the large one
        // into 15 with 960 over.
        for (const int block : { 37, 4096 })
        {
            render ({ "--quiet", "--generate", kind, "--seconds", juce::String (seconds), "--bpm", juce::String (bpm),
                      "--block", juce::String (block), "--set", "mix=0", path ("out.wav") });
            const auto out = readAudio (scratch.file ("out.wav"));
            ASSERT_TRUE (out.ok);
            expectSameSamples (out.samples, 0, expected, 0);
            expectSameSamples (out.samples, 1, expected, 1);
        }
    }
}

TEST_F (RenderToolOutput, StateRoundTripGivesIdenticalOutput)
{
    // Shared by both runs, so that only the way the settings arrive can make the outputs differ.
    const juce::StringArray input { "--quiet", "--generate", "drums", "--seconds", "1.5", "--playing" };

    auto args = input;
    args.addArray ({ "--set", "radius=0.3", "--set", "mode=DRIFT", "--set", "dualMode=on", "--set", "monoBassHz=150",
                     "--state-out", path ("first.state"), path ("first.wav") });
    render (args);

    const auto firstState = readStateFile (scratch.file ("first.state"));
    ASSERT_TRUE (firstState.isValid());
    // 0.3 has no exact binary form and gets a tolerance. The others are whole numbers and must
    // match exactly; the names DRIFT and on are saved as 3 and 1.
    EXPECT_NEAR (stateParameter (firstState, "radius"), 0.3, 1.0e-6);
    EXPECT_EQ (stateParameter (firstState, "mode"), 3.0);
    EXPECT_EQ (stateParameter (firstState, "dualMode"), 1.0);
    EXPECT_EQ (stateParameter (firstState, "monoBassHz"), 150.0);

    // Starts again from the bare input: the second run has no --set, so its settings can come only
    // from the state file.
    args = input;
    args.addArray ({ "--state-in", path ("first.state"), "--state-out", path ("second.state"), path ("second.wav") });
    render (args);

    const auto first = readAudio (scratch.file ("first.wav"));
    const auto second = readAudio (scratch.file ("second.wav"));
    ASSERT_TRUE (first.ok && second.ok);
    expectSameSamples (first.samples, 0, second.samples, 0);
    expectSameSamples (first.samples, 1, second.samples, 1);
    // The state written by the second run is checked too, so a value must survive being loaded and
    // saved again.
    EXPECT_NEAR (stateParameter (readStateFile (scratch.file ("second.state")), "radius"), 0.3, 1.0e-6);
}

// State first, then the preset, then --set: each later step wins.
TEST_F (RenderToolOutput, SetUpOrderIsStateThenPresetThenSet)
{
    // No audio input or output is named in this test; --state-out alone is enough for the tool to
    // run.
    render ({ "--quiet", "--set", "radius=0.3", "--set", "depth=0.2", "--state-out", path ("base.state") });

    render ({ "--quiet", "--state-in", path ("base.state"), "--set", "radius=0.6", "--state-out", path ("set.state") });
    const auto afterSet = readStateFile (scratch.file ("set.state"));
    EXPECT_NEAR (stateParameter (afterSet, "radius"), 0.6, 1.0e-6);
    // Depth is not named by --set in this run, so the 0.2 from the state must still be there.
    EXPECT_NEAR (stateParameter (afterSet, "depth"), 0.2, 1.0e-6);

    if (! factoryPresetsLoad())
        GTEST_SKIP() << "factory presets do not load yet";

    TaviAudioProcessor reference;
    // The last preset is addressed by its index, counted from 0, so it is the size minus 1.
    const auto lastIndex = (int) reference.presets.getFactoryBank().size() - 1;
    const auto& preset = reference.presets.getFactoryBank().back();
    // All three sources at once: the preset must replace the state's depth of 0.2, and --set must
    // then replace the preset's radius.
    render ({ "--quiet", "--state-in", path ("base.state"), "--preset", juce::String (lastIndex), "--set", "radius=0.6",
              "--state-out", path ("preset.state") });
    const auto afterPreset = readStateFile (scratch.file ("preset.state"));
    // Rounding to the nearest step moves a value by up to 0.0005, and the tolerance lies just
    // above that.
    EXPECT_NEAR (stateParameter (afterPreset, "depth"), preset.settings.depth, 0.0006); // the parameter's 0.001 step
    EXPECT_NEAR (stateParameter (afterPreset, "radius"), 0.6, 1.0e-6);

    // The same preset again, now by name and without --set; it must give the same depth as by
    // index.
    render ({ "--quiet", "--state-in", path ("base.state"), "--preset", preset.name, "--state-out", path ("named.state") });
    EXPECT_NEAR (stateParameter (readStateFile (scratch.file ("named.state")), "depth"), preset.settings.depth, 0.0006);
}

TEST_F (RenderToolOutput, PresetFileIsApplied)
{
    TaviAudioProcessor source;
    source.setParameterPlain (ParamIDs::radius, 0.21f, false);
    source.setParameterPlain (ParamIDs::mode, 4.0f, false);
    // The file's text comes from the processor itself, so the test follows the preset format when
    // that changes. An empty text is taken as not supported and skips the test.
    const auto text = source.presets.buildPresetXml();
    if (text.isEmpty())
        GTEST_SKIP() << "user presets are not built yet";
    ASSERT_TRUE (scratch.file ("p.tavipreset").replaceWithText (text));

    render ({ "--quiet", "--preset-file", path ("p.tavipreset"), "--state-out", path ("p.state") });
    const auto state = readStateFile (scratch.file ("p.state"));
    EXPECT_NEAR (stateParameter (state, "radius"), 0.21, 1.0e-6);
    EXPECT_EQ (stateParameter (state, "mode"), 4.0);
}

TEST_F (RenderToolOutput, PlotIsAPictureOfTheExpectedSize)
{
    // The switch is given as 1 here and as on in the round-trip test, so both spellings have to be
    // accepted.
    render ({ "--quiet", "--generate", "sine:200", "--seconds", "0.5", "--set", "dualMode=1", "--plot", path ("plot.png"),
              path ("out.wav") });
    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("plot.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 640);
}

TEST_F (RenderToolOutput, ListsTheSixteenParametersAndTheFactoryBank)
{
    // The lists are asked for on stdout, where a script would read them.
    const auto params = runTool (renderCommand ({ "--list-params" }), Stream::stdOut);
    ASSERT_TRUE (params.finished);
    EXPECT_EQ (params.exitCode, 0);
    const auto lines = params.lines();
    ASSERT_EQ (lines.size(), 1 + numParameters) << params.output; // a header and one row each
    for (int i = 0; i < numParameters; ++i)
    {
        // The columns are padded with runs of spaces, which split into empty tokens. Removing
        // those leaves the number first and the id second.
        auto tokens = juce::StringArray::fromTokens (lines[i + 1], " ", "");
        tokens.removeEmptyStrings();
        ASSERT_GE (tokens.size(), 2);
        // The printed numbers start at 1, and the header takes row 0, so parameter i is on row i +
        // 1 in the order of allParameterIds.
        EXPECT_EQ (tokens[0], juce::String (i + 1));
        EXPECT_EQ (tokens[1], allParameterIds[(size_t) i]);
    }

    const auto presets = runTool (renderCommand ({ "--list-presets" }), Stream::stdOut);
    ASSERT_TRUE (presets.finished);
    EXPECT_EQ (presets.exitCode, 0);
    TaviAudioProcessor reference;
    const auto rows = presets.lines();
    ASSERT_EQ (rows.size(), 1 + (int) reference.presets.getFactoryBank().size()) << presets.output;
    for (size_t i = 0; i < reference.presets.getFactoryBank().size(); ++i)
    {
        // Only the name and category must appear somewhere in the row, so the layout of the
        // columns can change without breaking the test.
        const auto& line = rows[(int) i + 1];
        EXPECT_TRUE (line.contains (reference.presets.getFactoryBank()[i].name)) << line;
        EXPECT_TRUE (line.contains (reference.presets.getFactoryBank()[i].category)) << line;
    }
}

TEST_F (RenderToolOutput, SnapshotDrawsTheEditorAtTheAskedSize)
{
    // Drawing the editor needs an X display, so the test skips where there is none, such as on a
    // build machine.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    render ({ "--quiet", "--snapshot", path ("ui.png"), "--size", "800x620" });
    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("ui.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 620);

    // At a display scale the picture is that many times larger.
    render ({ "--quiet", "--snapshot", path ("ui2.png"), "--size", "800x620", "--scale", "2" });
    // 800 x 620 at scale 2 gives 1600 x 1240.
    const auto doubled = juce::ImageFileFormat::loadFrom (scratch.file ("ui2.png"));
    EXPECT_EQ (doubled.getWidth(), 1600);
    EXPECT_EQ (doubled.getHeight(), 1240);
}
