/*
 * Runs the render tool as a child process, first plainly and then with an overlay requested, and
 * judges the overlay by how far its picture differs from the plain one. A second group of runs
 * asks for things the tool must refuse, and checks the exit code, the message and that no picture
 * is left behind.
 */
#include "ToolTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "overlays/OverlayTestSupport.h"

#include <gtest/gtest.h>

using namespace Tavi;
using namespace Tavi::ToolTests;

TEST (RenderToolShow, SnapshotsWithEachOverlayOpen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    OverlayTest::ScopedTempHome home; // the tool's processor reads presets and favourites from here
    ScratchFolder scratch;
    const auto snapshot = [&scratch] (const juce::String& name, juce::StringArray extra)
    {
        const auto file = scratch.file (name + ".png");
        juce::StringArray args { "--quiet", "--snapshot", file.getFullPathName(), "--size", "700x550" };
        args.addArray (extra);
        const auto run = runTool (renderCommand (args));
        // These are EXPECTs because a fatal assertion cannot be used in a lambda that returns a
        // value; a missing picture comes back as an invalid image, which the callers assert on.
        EXPECT_TRUE (run.finished);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return juce::ImageFileFormat::loadFrom (file);
    };

    const auto plain = snapshot ("plain", {});
    ASSERT_TRUE (plain.isValid());
    for (const auto* show : { "browser", "midimap", "lfo:0", "lfo:6" })
    {
        const auto image = snapshot (juce::String (show).replaceCharacter (':', '-'), { "--show", show });
        ASSERT_TRUE (image.isValid()) << show;
        EXPECT_EQ (image.getWidth(), 700);
        EXPECT_EQ (image.getHeight(), 550);
        EXPECT_GT (EditorTest::compareImages (plain, image).fractionOver16, 0.02) << show;
    }

    struct Case { const char* show; bool withSnapshot; };
    // The last case names an overlay accepted above but asks for no snapshot, so --show alone must
    // be refused.
    for (const auto& c : { Case { "lfo:7", true }, Case { "popup", true }, Case { "browser", false } })
    {
        juce::StringArray args { "--show", c.show };
        if (c.withSnapshot)
            args.addArray ({ "--snapshot", scratch.file ("refused.png").getFullPathName() });
        const auto run = runTool (renderCommand (args));
        EXPECT_NE (run.exitCode, 0) << c.show;
        EXPECT_TRUE (run.output.contains ("--show")) << run.output;
        EXPECT_FALSE (scratch.file ("refused.png").exists());
    }
}
