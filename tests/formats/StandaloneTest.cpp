#include "tools/ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace Tavi::ToolTests;

// Without a reachable X display the Standalone says so in one line and exits 1 (JUCE's window
// would crash while being created).
TEST (Standalone, WithoutDisplayExitsWithOneLine)
{
    struct Case
    {
        const char* what;
        juce::StringArray environment;
    };
    const Case cases[] = {
        { "DISPLAY unset", { "-u", "DISPLAY" } },
        { "no server at DISPLAY", { "DISPLAY=:987" } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray command { "env" };
        command.addArray (c.environment);
        command.add (TAVI_STANDALONE_PATH);
        const auto run = runTool (command);
        ASSERT_TRUE (run.finished) << c.what;
        EXPECT_EQ (run.exitCode, 1) << c.what;
        ASSERT_EQ (run.lines().size(), 1) << c.what << ": " << run.output;
        EXPECT_TRUE (run.output.contains ("display")) << run.output;
    }
}
