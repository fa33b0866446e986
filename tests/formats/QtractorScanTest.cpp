/*
 * Runs Qtractor's own plug-in scanner on the built CLAP module and checks the fields of the line
 * it prints, skipping the test where the scanner is not installed.
 */
#include "params/ParameterTable.h"
#include "TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (QtractorScan, ListsTheClapBuildWithItsPortsParametersAndExtensions)
{
    // Qtractor's out-of-process scanner, fed a module as Qtractor feeds it, prints one line per
    // plug-in: type|name|audio in:out|MIDI in:out|parameters in:out|modes|path|index|id.
    juce::Array<juce::File> scanners;
    // Looks one level down, since distributions may install under an architecture folder such as
    // /usr/lib/x86_64-linux-gnu.
    for (const auto& dir : juce::File ("/usr/lib").findChildFiles (juce::File::findDirectories, false))
        if (const auto scanner = dir.getChildFile ("qtractor/qtractor_plugin_scan"); scanner.existsAsFile())
            scanners.add (scanner);
    if (scanners.isEmpty())
        GTEST_SKIP() << "Qtractor (its plug-in scanner) is not installed";

    const auto dir = Tavi::Testing::makeTemporaryFolder ("tavi-qtractor");
    const auto input = dir.getChildFile ("modules.txt");
    ASSERT_TRUE (input.replaceWithText (juce::String ("CLAP:") + TAVI_CLAP_PATH + "\n"));
    juce::ChildProcess scan;
    // The shell is needed to connect the file to the scanner's standard input. The paths arrive as
    // $0 and $1, so spaces in them do no harm, and exec makes the exit code the scanner's own.
    ASSERT_TRUE (scan.start (juce::StringArray { "sh", "-c", "exec \"$0\" < \"$1\"", scanners[0].getFullPathName(),
                                                 input.getFullPathName() }));
    const auto output = scan.readAllProcessOutput();
    ASSERT_TRUE (scan.waitForProcessToFinish (30000)) << output;
    dir.deleteRecursively();
    EXPECT_EQ (scan.getExitCode(), 0u) << output;

    const auto fields = juce::StringArray::fromTokens (output.trim(), "|", "");
    // Fields up to index 6 are read below, so fewer than seven must stop the test here.
    ASSERT_GE (fields.size(), 7) << output;
    EXPECT_EQ (fields[0], "CLAP");
    EXPECT_EQ (fields[1], "Tavi");
    EXPECT_EQ (fields[2], "2:2") << "audio ports";
    EXPECT_EQ (fields[3], "1:0") << "MIDI ports";
    EXPECT_EQ (fields[4], juce::String (Tavi::numParameters) + ":0") << "parameters";
    EXPECT_EQ (fields[5], "GUI,EXT,RT") << "editor, state, real-time";
    EXPECT_EQ (fields[6], juce::String (TAVI_CLAP_PATH));
}
