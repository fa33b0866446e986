/*
 * Runs the command-line renderer as a separate process with arguments it has to reject, and checks
 * how it rejects them. The fixture fills a scratch folder with one usable input and several
 * unusable ones, and a table pairs argument lists with a word expected in the message. Each case
 * goes through renderCommand and runTool, and the folder's file names are compared before and
 * after the run. A second test does the same for a snapshot with no X display to draw on.
 */
#include "ToolTestSupport.h"
#include "tools/common/TestSignals.h"

#include <gtest/gtest.h>

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    // GoogleTest builds a new fixture and runs SetUp for each test, so the input files are written
    // anew every time.
    class RenderToolErrors : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The one good input: 4800 frames at 48 kHz, which is 0.1 s. Cases that pass it must
            // fail because of some other argument.
            const auto sine = Tools::generateSignal ({ Tools::SignalSpec::Kind::sine, 440.0 }, 1, 4800, 48000.0, 120.0);
            ASSERT_TRUE (writeWav (scratch.file ("mono.wav"), sine, 48000.0));
            const auto three = Tools::generateSignal ({ Tools::SignalSpec::Kind::sine, 440.0 }, 3, 4800, 48000.0, 120.0);
            ASSERT_TRUE (writeWav (scratch.file ("three.wav"), three, 48000.0));
            // This one text file serves as the broken input in the audio, preset, state and MIDI
            // cases alike.
            ASSERT_TRUE (scratch.file ("notes.txt").replaceWithText ("not audio, not a preset, not a state\n"));
            // create() leaves a file of zero bytes, which keeps the empty case apart from the
            // missing one.
            ASSERT_TRUE (scratch.file ("empty.wav").create().wasOk());
        }

        // Only builds a path and creates nothing, so path ("missing.wav") still names a file that
        // does not exist.
        juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

        ScratchFolder scratch;
    };
} // namespace

// Every refusal: a non-zero exit, one line on stderr naming the cause, and the folder as it was
// (no output, no temporary file).
TEST_F (RenderToolErrors, RefusesWithOneLineAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* mention; // a word the message must contain
    };

    // A command here carries one fault and is otherwise complete, so the mention ties the refusal
    // to that fault: with "--bits 12" both mono.wav and out.wav are fine, and the message has to
    // name --bits.
    const std::vector<Case> cases {
        { "missing input", { path ("missing.wav"), path ("out.wav") }, "no such file" },
        { "non-audio input", { path ("notes.txt"), path ("out.wav") }, "audio" },
        { "empty input", { path ("empty.wav"), path ("out.wav") }, "empty" },
        { "three channels", { path ("three.wav"), path ("out.wav") }, "3 channels" },
        { "output folder missing", { path ("mono.wav"), path ("no/such/folder/out.wav") }, "does not exist" },
        { "output is a folder", { path ("mono.wav"), scratch.folder.getFullPathName() }, "folder" },
        { "bad --bits", { "--bits", "12", path ("mono.wav"), path ("out.wav") }, "--bits" },
        { "unknown --set id", { "--set", "speed=1", path ("mono.wav"), path ("out.wav") }, "speed" },
        { "--set out of range", { "--set", "radius=1.5", path ("mono.wav"), path ("out.wav") }, "radius" },
        { "--set not a value", { "--set", "mode=SPIRAL", path ("mono.wav"), path ("out.wav") }, "mode" },
        { "unknown preset", { "--preset", "No Such Preset", path ("mono.wav"), path ("out.wav") }, "preset" },
        { "preset index outside", { "--preset", "9999", path ("mono.wav"), path ("out.wav") }, "9999" },
        { "broken preset file", { "--preset-file", path ("notes.txt"), path ("mono.wav"), path ("out.wav") }, "preset" },
        { "broken state file", { "--state-in", path ("notes.txt"), path ("mono.wav"), path ("out.wav") }, "state" },
        { "broken MIDI file", { "--midi", path ("notes.txt"), path ("mono.wav"), path ("out.wav") }, "MIDI" },
        { "unknown option", { "--louder", path ("mono.wav"), path ("out.wav") }, "--louder" },
        { "unknown signal", { "--generate", "pink", path ("out.wav") }, "--generate" },
        { "sine above half the rate", { "--generate", "sine:1e12", path ("out.wav") }, "half the rate" },
        { "bad block size", { "--block", "0", path ("mono.wav"), path ("out.wav") }, "--block" },
        { "missing output", { path ("mono.wav") }, "missing" },
        { "plot to a missing folder", { "--plot", path ("none/plot.png"), path ("mono.wav"), path ("out.wav") }, "does not exist" },
        { "state to a missing folder", { "--state-out", path ("none/s.bin"), path ("mono.wav"), path ("out.wav") }, "does not exist" },
        { "--scale without --snapshot", { "--scale", "2", path ("mono.wav"), path ("out.wav") }, "--scale" },
        { "--scale out of range", { "--snapshot", path ("ui.png"), "--scale", "8" }, "--scale" },
    };

    // Names are compared, not contents: a leftover output or temporary file shows up as an extra
    // name.
    const auto before = scratch.fileNames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (renderCommand (c.args));
        ASSERT_TRUE (run.finished);
        EXPECT_NE (run.exitCode, 0);
        // The count is asserted first because the next line reads lines()[0].
        ASSERT_EQ (run.lines().size(), 1) << run.output;
        EXPECT_TRUE (run.lines()[0].startsWith ("tavi-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.mention)) << run.output;
        EXPECT_EQ (scratch.fileNames(), before);
    }
}

TEST_F (RenderToolErrors, SnapshotWithoutDisplayIsRefused)
{
    // env -u removes DISPLAY from the child's environment only, so the refusal is tested even when
    // the tests run on a desktop.
    const juce::StringArray command { "/usr/bin/env", "-u", "DISPLAY", TAVI_RENDER_PATH, "--snapshot", path ("ui.png") };
    const auto before = scratch.fileNames();
    const auto run = runTool (command);
    ASSERT_TRUE (run.finished);
    EXPECT_NE (run.exitCode, 0);
    ASSERT_EQ (run.lines().size(), 1) << run.output;
    EXPECT_TRUE (run.output.contains ("DISPLAY")) << run.output;
    EXPECT_EQ (scratch.fileNames(), before);
}
