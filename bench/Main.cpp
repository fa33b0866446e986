// tavi-bench: real-time factor of the Tavi processor over a matrix of settings, and of any
// VST3 or LV2 plug-in on the same workload.

#include "bench/BenchMatrix.h"
#include "bench/BenchOptions.h"
#include "bench/BenchReport.h"
#include "bench/BenchRunner.h"
#include "bench/EditorBench.h"
#include "bench/HostedPlugin.h"
#include "plugin/TaviAudioProcessor.h"
#include "tools/common/Failure.h"
#include "tools/common/HostPlayHead.h"
#include "tools/common/Interruption.h"
#include "tools/common/PendingOutputFile.h"

#include <cstdio>
#include <map>

namespace Tavi::Bench
{

namespace
{
    using Tools::exitBadArgument;
    using Tools::exitFailure;

    int fail (const juce::String& message, int code = exitFailure) { return Tools::fail ("tavi-bench", message, code); }

    // The JSON rows into the pending output file, which takes the place of the named file only
    // when everything is written.
    int writeJson (Tools::PendingOutputFile& out, const juce::String& json)
    {
        // The byte count leaves out the string's closing zero, so the file ends with the line
        // break.
        const auto text = json + "\n";
        juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (auto r = out.writeContent (data); r.failed())
            return fail (r.getErrorMessage());
        if (auto r = out.commit(); r.failed())
            return fail (r.getErrorMessage());
        return 0;
    }

    // Each measurement builds its own processor, so no delay lines, smoothing or parameters carry
    // over from the row before. The layout is set first, then the parameters, then the LFO slots,
    // and only then does the timing start.
    Measurement measureTavi (const TaviSettings& s, const Workload& workload, const Format& f)
    {
        TaviAudioProcessor processor;
        Tools::setUpHostLayout (processor, 2, f.rate, f.block, false);
        // Values are given in plain units, not normalised: the mode as its index, switches as 0 or
        // 1, and the crossover as a frequency, where 0 Hz stands for off.
        processor.setParameterPlain (ParamIDs::mode, (float) s.mode, false);
        processor.setParameterPlain (ParamIDs::dualMode, s.dual ? 1.0f : 0.0f, false);
        processor.setParameterPlain (ParamIDs::monoBassHz, s.crossover ? 110.0f : 0.0f, false);
        processor.setParameterPlain (ParamIDs::air, s.air ? 1.0f : 0.0f, false);
        processor.setParameterPlain (ParamIDs::headModel, s.binaural ? 1.0f : 0.0f, false);
        // These four are fixed at 1 for every row, so the rows differ only in the settings under
        // test.
        for (const auto* id : { ParamIDs::depth, ParamIDs::doppler, ParamIDs::radius, ParamIDs::mix })
            processor.setParameterPlain (id, 1.0f, false);
        // A default-built LFO replaces the one in each slot. With lfos set, the processor keeps
        // the slots it starts with.
        if (! s.lfos)
            for (int slot = 0; slot < numKnobSlots; ++slot)
                processor.lfoBank.setSlot (slot, {});
        return measureRealtimeFactor (processor, workload, f.rate, f.block);
    }

    void printRow (const BenchRow& row)
    {
        // Flushing after each row shows progress at once even when stdout is a pipe or a file,
        // which would otherwise be buffered.
        std::printf ("%s\n", tableLine (row).toRawUTF8());
        std::fflush (stdout);
    }
} // namespace

// Runs the editor benchmark in place of the processor matrix. The output file is prepared before
// the measuring, so a failure there ends the run before time is spent on it, and it is committed
// after the last row.
int runEditorRows (const BenchOptions& options)
{
    std::unique_ptr<Tools::PendingOutputFile> jsonOut;
    if (options.jsonFile.has_value())
    {
        jsonOut = std::make_unique<Tools::PendingOutputFile> (*options.jsonFile);
        if (auto r = jsonOut->prepare(); r.failed())
            return fail (r.getErrorMessage());
    }

    EditorBenchSettings settings;
    settings.seconds = options.seconds;
    settings.width = options.editorWidth;
    settings.height = options.editorHeight;
    settings.scale = options.editorScale;

    std::printf ("%s\n", editorTableHeader().toRawUTF8());
    std::fflush (stdout);
    // The callback prints each row as it arrives; the returned vector holds the rows for the JSON
    // output.
    const auto rows = runEditorBench (settings, [] (const EditorBenchRow& row)
    {
        std::printf ("%s\n", editorTableLine (row).toRawUTF8());
        std::fflush (stdout);
    });

    return jsonOut != nullptr ? writeJson (*jsonOut, editorRowsToJson (rows)) : 0;
}

// Takes the run from the command line to the exit code: options, output file, plug-ins, workloads,
// then the measurements. Whatever can fail on bad input comes before the timed part. Help returns
// before the framework is started.
int runBenchTool (int argc, const char* const* argv)
{
    BenchOptions options;
    if (auto r = parseBenchOptions (argc, argv, options); r.failed())
        return fail (r.getErrorMessage(), exitBadArgument);
    if (options.help)
    {
        std::fputs (benchUsage().toRawUTF8(), stdout);
        return 0;
    }

    Tools::catchInterruptions ("tavi-bench");
    // Declared ahead of the loader, the plug-ins and the processors, so it is destroyed after
    // them; they need the framework's message manager while they live.
    juce::ScopedJuceInitialiser_GUI juce;

    if (options.editor)
        return runEditorRows (options);

    auto formats = formatsToRun (options.quick, options.heavyOnly);
    if (options.block.has_value())
        formats = withBlockSize (formats, *options.block);

    std::unique_ptr<Tools::PendingOutputFile> jsonOut;
    if (options.jsonFile.has_value())
    {
        jsonOut = std::make_unique<Tools::PendingOutputFile> (*options.jsonFile);
        if (auto r = jsonOut->prepare(); r.failed())
            return fail (r.getErrorMessage());
    }

    // Load every plug-in first, so a bad path fails before the long run.
    PluginLoader loader;
    // Declared after the loader, so the instances are destroyed before the formats that created
    // them.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    for (const auto& path : options.plugins)
    {
        juce::String error;
        // Loading uses the first format's rate and block size, so the list of formats must not be
        // empty. The measurement later passes the rate and block size of each format.
        auto instance = loader.load (path, formats.front().rate, formats.front().block, error);
        if (instance == nullptr)
            return fail (error);
        plugins.push_back (std::move (instance));
    }

    // One workload is made per sample rate and shared by the formats that differ only in block
    // size. Two formats at 48000 Hz use the same entry.
    std::map<double, Workload> workloads;
    for (const auto& f : formats)
        if (workloads.count (f.rate) == 0)
            workloads.emplace (f.rate, makeWorkload (options.workload, f.rate, options.seconds));

    const auto workloadName = describe (options.workload);
    std::vector<BenchRow> rows;
    std::printf ("%s\n", tableHeader().toRawUTF8());

    for (const auto& f : formats)
    {
        // The loop above has made an entry for each rate in the list, so at() finds one.
        const auto& workload = workloads.at (f.rate);
        for (const auto& settings : taviMatrix (options.heavyOnly))
        {
            const auto m = measureTavi (settings, workload, f);
            rows.push_back ({ "Tavi", settings, f.rate, f.block, workloadName, m.realtime, m.output });
            printRow (rows.back());
        }
        // Within a format the hosted plug-ins follow the Tavi rows and get the same workload.
        // Unlike the Tavi processor, one instance serves all formats.
        for (auto& plugin : plugins)
        {
            const auto m = measureRealtimeFactor (*plugin, workload, f.rate, f.block);
            // Hosted rows carry no Tavi settings, hence the empty optional.
            rows.push_back ({ plugin->getName() + " (" + plugin->getPluginDescription().pluginFormatName + ")", std::nullopt, f.rate, f.block, workloadName,
                              m.realtime, m.output });
            printRow (rows.back());
        }
    }

    std::printf ("\n%s", tableSummary (rows).toRawUTF8());

    return jsonOut != nullptr ? writeJson (*jsonOut, rowsToJson (rows)) : 0;
}

} // namespace Tavi::Bench

int main (int argc, char* argv[])
{
    return Tavi::Bench::runBenchTool (argc, argv);
}
