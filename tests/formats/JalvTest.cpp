#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

TEST (Jalv, RunsTheLv2BuildHeadlessAndSelectsAFactoryPreset)
{
    // tests/formats/run-jalv.sh runs Debian's jalv on a JACK server of its own (dummy back end);
    // jalv reads commands on standard input: list the presets, pick one, keep processing a while.
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    const juce::String script = "(echo presets; sleep 1; echo 'preset " TAVI_LV2_URI ":preset25'; sleep 1; echo monitors; sleep 0.5) | "
                                "'" TAVI_SOURCE_DIR "/tests/formats/run-jalv.sh' " TAVI_LV2_URI;
    juce::ChildProcess jalv;
    ASSERT_TRUE (jalv.start (juce::StringArray { "sh", "-c", script }));
    const auto output = jalv.readAllProcessOutput();
    ASSERT_TRUE (jalv.waitForProcessToFinish (60000));
    EXPECT_EQ (jalv.getExitCode(), 0u) << output;

    EXPECT_TRUE (output.contains ("Sample rate:  48000 Hz")) << output;
    EXPECT_TRUE (output.contains ("Celestial 360 Orbit")) << output;
    EXPECT_TRUE (output.contains ("Portal Time-Warp")) << output;
    EXPECT_FALSE (output.containsIgnoreCase ("error")) << output;
}

TEST (Jalv, KeepsRunningWhenItsXServerStops)
{
    // No editor is open, so the plug-in holds no X connection: jalv must outlive its X server and
    // still answer commands.
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    const juce::String script = "(echo monitors; sleep 0.5) | '" TAVI_SOURCE_DIR "/tests/formats/run-jalv-losing-x.sh' " TAVI_LV2_URI;
    juce::ChildProcess jalv;
    ASSERT_TRUE (jalv.start (juce::StringArray { "sh", "-c", script }));
    const auto output = jalv.readAllProcessOutput();
    ASSERT_TRUE (jalv.waitForProcessToFinish (60000));
    EXPECT_EQ (jalv.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("X connection")) << output;
    EXPECT_TRUE (output.fromFirstOccurrenceOf ("x server stopped", false, false).contains ("tavi_radius")) << output;
}
