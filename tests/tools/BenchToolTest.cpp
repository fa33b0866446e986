/*
 * Runs the benchmark tool as a child process with very short timings and checks the JSON rows it
 * writes, its printed summary and its exit code. Speeds are only required to be positive, so the
 * tests do not depend on how fast the machine is. Each run writes into a scratch folder. Tests
 * that need plug-ins installed on the system skip themselves when those are absent.
 */
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    // Adds the options for a quick run to the caller's arguments and returns the parsed rows. The
    // checks are EXPECTs because an ASSERT cannot return from a function with a value; after a
    // failed run the result is no array, which the callers assert next.
    juce::var runBenchJson (const ScratchFolder& scratch, juce::StringArray args)
    {
        const auto json = scratch.file ("rows.json");
        args.addArray ({ "--quick", "--seconds", "0.05", "--json", json.getFullPathName() });
        const auto run = runTool (benchCommand (args));
        EXPECT_TRUE (run.finished);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return juce::JSON::parse (json);
    }
} // namespace

TEST (BenchTool, QuickRunWritesEveryRowAsJson)
{
    ScratchFolder scratch;
    const auto rows = runBenchJson (scratch, {});
    ASSERT_TRUE (rows.isArray());
    // Six modes with dual, crossover and air each in two settings make 48 rows, and six modes by
    // two dual settings add 12 binaural ones: 60 in all.
    ASSERT_EQ (rows.size(), 6 * 2 * 2 * 2 + 6 * 2) << "and the heaviest of each mode and dual in the binaural model";

    std::set<std::tuple<juce::String, bool, bool, int, juce::String>> combinations;
    for (const auto& row : *rows.getArray())
    {
        // A missing property reads as a void value, which converts to 0 or false without
        // complaint, so presence is checked apart from the values.
        for (const auto* field : { "mode", "dual", "crossover", "air", "headModel", "rate", "block", "realtime" })
            EXPECT_TRUE (row.hasProperty (field)) << field;
        EXPECT_EQ ((int) row["rate"], 48000);
        EXPECT_EQ ((int) row["block"], 512);
        EXPECT_GT ((double) row["realtime"], 0.0);
        combinations.insert ({ row["mode"].toString(), (bool) row["dual"], (bool) row["crossover"], (int) row["air"],
                               row["headModel"].toString() });
    }
    // The set drops duplicates, so equal sizes mean that no two rows share the same mode, dual,
    // crossover, air and head model.
    EXPECT_EQ (combinations.size(), (size_t) rows.size());
}

// Our own modules, hosted through the framework, time on the same workload as the processor.
TEST (BenchTool, HostsPluginModules)
{
    struct Case
    {
        const char* path;
        const char* format;
    };
    const Case cases[] { { TAVI_VST3_PATH, "VST3" }, { TAVI_LV2_PATH, "LV2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        ScratchFolder scratch;
        const auto rows = runBenchJson (scratch, { "--plugin", c.path });
        ASSERT_TRUE (rows.isArray());
        // The 60 rows of the plain quick run plus one for the hosted module, which comes last.
        ASSERT_EQ (rows.size(), 6 * 2 * 2 * 2 + 6 * 2 + 1);
        const auto hosted = rows[rows.size() - 1];
        EXPECT_EQ (hosted["plugin"].toString(), juce::String ("Tavi (") + c.format + ")");
        // A hosted row carries no mode; the peers test below tells hosted rows from Tavi's own by
        // this.
        EXPECT_TRUE (hosted["mode"].isVoid());
        EXPECT_GT ((double) hosted["realtime"], 0.0);
        EXPECT_EQ (hosted["output"].toString(), "processed");
    }
}

TEST (BenchTool, RefusesBadArgumentsWithOneLine)
{
    ScratchFolder scratch;
    // Some of these options are valid elsewhere and wrong only in their combination: --scale needs
    // --editor, while --block 64 works for a processor run but not with --editor.
    const juce::StringArray cases[] {
        { "--seconds", "0" },
        { "--plugin", scratch.file ("missing.vst3").getFullPathName() },
        { "--json", scratch.file ("no/folder/rows.json").getFullPathName() },
        { "--faster" },
        { "--editor", "--plugin", TAVI_VST3_PATH },
        { "--editor", "--scale", "9" },
        { "--editor", "--size", "wide" },
        { "--scale", "2" },
        { "--block", "7" },
        { "--editor", "--block", "64" },
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = runTool (benchCommand (args));
        ASSERT_TRUE (run.finished);
        EXPECT_NE (run.exitCode, 0);
        ASSERT_EQ (run.lines().size(), 1) << run.output;
        EXPECT_TRUE (run.lines()[0].startsWith ("tavi-bench: "));
        // A refusal must come before anything is written, so not even an empty rows file may
        // remain.
        EXPECT_TRUE (scratch.fileNames().isEmpty());
    }
}

// The heavy rows cover every mode, and the summary names the slowest row of each; --block
// sets the block size of every row.
TEST (BenchTool, HeavyRunCoversEveryModeAndNamesItsSlowest)
{
    ScratchFolder scratch;
    const auto json = scratch.file ("rows.json");
    const auto run = runTool (benchCommand ({ "--heavy", "--quick", "--block", "64", "--seconds", "0.02", "--json", json.getFullPathName() }),
                              Stream::stdOut);
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto rows = juce::JSON::parse (json);
    ASSERT_TRUE (rows.isArray());
    // Crossover and air are fixed in a heavy run, so they add nothing to the 48 rows; six modes by
    // two head models give 12 combinations, leaving four rows for each.
    ASSERT_EQ (rows.size(), 6 * 2 * 2 * 2);

    std::set<juce::String> modes, headModels;
    for (const auto& row : *rows.getArray())
    {
        EXPECT_TRUE ((bool) row["crossover"]);
        EXPECT_EQ ((int) row["air"], 1);
        EXPECT_EQ ((int) row["block"], 64);
        modes.insert (row["mode"].toString());
        headModels.insert (row["headModel"].toString());
    }
    // The loop below runs over the modes found in the rows, so without this count a missing mode
    // would go unnoticed there.
    EXPECT_EQ ((int) modes.size(), 6);
    EXPECT_EQ (headModels, (std::set<juce::String> { "Classic", "Binaural" }));
    for (const auto& mode : modes)
        EXPECT_TRUE (run.output.contains ("slowest " + mode + ": Tavi")) << mode << "\n" << run.output;
}

// A hosted plug-in whose output is silent or its input unchanged is flagged, not counted as a
// speed result: Debian's synth plays nothing without notes, its equaliser is flat by default.
TEST (BenchTool, FlagsSilentAndUnchangedHostedOutput)
{
    struct Case
    {
        const char* path;
        const char* output;
        const char* note;
    };
    const Case cases[] {
        { "/usr/lib/lv2/a-fluidsynth.lv2", "silent", "(silent output: not a speed result)" },
        { "/usr/lib/lv2/a-eq.lv2", "input", "(output equals input: not a speed result)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        if (! juce::File (c.path).isDirectory())
            GTEST_SKIP() << c.path << " is not installed";
        ScratchFolder scratch;
        const auto json = scratch.file ("rows.json");
        const auto run = runTool (benchCommand ({ "--heavy", "--quick", "--seconds", "0.02", "--plugin", c.path, "--json", json.getFullPathName() }),
                                  Stream::stdOut);
        ASSERT_TRUE (run.finished);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rows = juce::JSON::parse (json);
        ASSERT_TRUE (rows.isArray());
        // The hosted plug-in's row is the last and Tavi's own come first, so one run shows both a
        // flagged output and a normal one.
        EXPECT_EQ (rows[rows.size() - 1]["output"].toString(), c.output);
        EXPECT_EQ (rows[0]["output"].toString(), "processed") << "Tavi's own rows";
        EXPECT_TRUE (run.output.contains (c.note)) << run.output;
    }
}

// PATH#NAME picks one plug-in of a bundle of several (Debian's compressor has a mono and a
// stereo one) by name or URI, and an unknown name is refused with the names it holds.
TEST (BenchTool, PicksOnePluginOfABundleByName)
{
    const juce::String bundle = "/usr/lib/lv2/a-comp.lv2";
    if (! juce::File (bundle).isDirectory())
        GTEST_SKIP() << bundle << " is not installed";

    // The first selector is a plug-in name and the second a URI. The name in the row ends with the
    // format in brackets, which is not part of the selector.
    for (const auto& [selector, name] : { std::pair { "#ACE Compressor (stereo)", "ACE Compressor (stereo) (LV2)" },
                                          std::pair { "#urn:ardour:a-comp", "ACE Compressor (LV2)" } })
    {
        SCOPED_TRACE (selector);
        ScratchFolder scratch;
        const auto rows = runBenchJson (scratch, { "--plugin", bundle + selector });
        ASSERT_TRUE (rows.isArray());
        EXPECT_EQ (rows[rows.size() - 1]["plugin"].toString(), name);
    }

    const auto run = runTool (benchCommand ({ "--quick", "--plugin", bundle + "#nope" }));
    ASSERT_TRUE (run.finished);
    EXPECT_NE (run.exitCode, 0);
    ASSERT_EQ (run.lines().size(), 1) << run.output;
    EXPECT_TRUE (run.lines()[0].contains ("no plug-in named 'nope'")) << run.output;
    // The refusal has to list what the bundle does hold, so that the user can correct the selector
    // from the message alone.
    EXPECT_TRUE (run.lines()[0].contains ("ACE Compressor (stereo)")) << run.output;
}

// --peers times the Debian peers installed beside Tavi, checks their output and gives ratios.
TEST (BenchTool, TimesTheInstalledPeers)
{
    const std::pair<const char*, const char*> peers[] { { "/usr/lib/lv2/calf.lv2", "Calf Rotary Speaker (LV2)" },
                                                        { "/usr/lib/lv2/ZamHeadX2.lv2", "ZamHeadX2 (LV2)" } };
    // Built from what is installed, so the test holds with either peer or both.
    std::set<juce::String> expected;
    for (const auto& [bundle, name] : peers)
        if (juce::File (bundle).isDirectory())
            expected.insert (name);
    if (expected.empty())
        GTEST_SKIP() << "no peer installed";

    ScratchFolder scratch;
    const auto json = scratch.file ("rows.json");
    const auto run = runTool (benchCommand ({ "--heavy", "--quick", "--seconds", "0.02", "--peers", "--json", json.getFullPathName() }),
                              Stream::stdOut);
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto rows = juce::JSON::parse (json);
    ASSERT_TRUE (rows.isArray());

    std::set<juce::String> hosted;
    for (const auto& row : *rows.getArray())
        if (row["mode"].isVoid())
        {
            hosted.insert (row["plugin"].toString());
            EXPECT_EQ (row["output"].toString(), "processed") << row["plugin"].toString();
        }
    // Comparing whole sets catches an installed peer that was left out as well as a hosted row
    // nobody expected.
    EXPECT_EQ (hosted, expected);
    EXPECT_EQ (run.output.indexOf ("times as fast as Tavi's slowest row") >= 0, true) << run.output;
}

// The editor's rows: one per state, at the editor's size after its resize limits.
TEST (BenchTool, EditorRowsPerState)
{
    ScratchFolder scratch;
    const auto json = scratch.file ("editor.json");
    const auto run = runTool (benchCommand ({ "--editor", "--seconds", "0.05", "--size", "2000x700", "--scale", "1.5", "--json",
                                              json.getFullPathName() }));
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto rows = juce::JSON::parse (json);
    ASSERT_TRUE (rows.isArray());
    ASSERT_EQ (rows.size(), 3);
    // The rows are compared by position, so the order of the states is part of what the tool
    // promises.
    const char* states[] { "idle", "still", "moving" };
    for (int i = 0; i < 3; ++i)
    {
        const auto row = rows[i];
        EXPECT_EQ (row["state"].toString(), states[i]);
        // The resize limits bring the requested width of 2000 down to 1040 and leave the height at
        // 700. The scale is reported separately and not multiplied in, or the width would read
        // 1560.
        EXPECT_EQ ((int) row["width"], 1040);
        EXPECT_EQ ((int) row["height"], 700);
        EXPECT_DOUBLE_EQ ((double) row["scale"], 1.5);
        EXPECT_GT ((double) row["seconds"], 0.0);
        // An editor at rest may use no measurable time and paint nothing, so zero is accepted for
        // both; only the measured duration must be positive.
        EXPECT_GE ((double) row["cpuMsPerSecond"], 0.0);
        EXPECT_GE ((int) row["painted"], 0);
    }
}
