#include "bench/BenchOptions.h"
#include "bench/BenchMatrix.h"
#include "bench/BenchPeers.h"
#include "tools/common/CommandLine.h"

namespace Tavi::Bench
{

juce::Result parseBenchOptions (int argc, const char* const* argv, BenchOptions& o)
{
    static const std::vector<Tools::OptionSpec> specs {
        { "help" }, { "quick" }, { "heavy" }, { "denormal" }, { "seconds", true }, { "json", true }, { "plugin", true, true }, { "peers" },
    };

    Tools::CommandLine cl;
    if (auto r = cl.parse (argc, argv, specs); r.failed())
        return r;
    if (! cl.positionals().isEmpty())
        return juce::Result::fail ("unexpected argument '" + cl.positionals()[0] + "' (see --help)");

    o.help = cl.has ("help");
    o.quick = cl.has ("quick");
    o.heavyOnly = cl.has ("heavy");
    if (cl.has ("denormal"))
        o.workload = Workload::Kind::denormal;

    if (cl.has ("seconds"))
    {
        const auto v = Tools::parseNumber (cl.value ("seconds"));
        if (! v.has_value() || *v < 0.01 || *v > 600.0)
            return juce::Result::fail ("--seconds needs a number from 0.01 to 600, not '" + cl.value ("seconds") + "'");
        o.seconds = *v;
    }
    if (cl.has ("json"))
        o.jsonFile = juce::File::getCurrentWorkingDirectory().getChildFile (cl.value ("json"));
    o.plugins = cl.all ("plugin");
    if (cl.has ("peers"))
        o.plugins.addArray (installedPeers());
    return juce::Result::ok();
}

juce::String benchUsage()
{
    return R"(Usage: tavi-bench [--quick] [--heavy] [--seconds S] [--denormal] [--json FILE] [--plugin PATH[#NAME]]... [--peers]

Measures the real-time factor (audio seconds per CPU second of the calling thread) of
processBlock of the Tavi processor for every motion mode, single/dual, crossover on/off
(Mono Bass 110 Hz or 0), Distance Air 0/1, at 44.1, 48 and 96 kHz and blocks of 32, 128,
512 and 2048 samples, on stereo noise, with Depth, Doppler, Radius and Mix at 1 (their
heaviest values), the other parameters at their defaults and the knob LFOs of factory
preset 0 (Radius and Air) running. Each row uses a fresh processor, plays 0.25 s of warm-up
and then times S seconds of audio (the block copy is timed with it). A row whose warm-up
output is silent or equals its input says so: it is not a speed result.

  --quick          only the 48 kHz, 512-sample rows
  --heavy          only the heaviest rows of every mode (Mono Bass 110 Hz, Air 1), single
                   and dual, once with every knob LFO off (exactly those settings) and
                   once with the preset's LFOs running (the Radius and Air ramps never
                   settle), at 48 and 96 kHz with 512-sample blocks ()" + juce::String (taviMatrix (true).size() * formatsToRun (false, true).size()) + R"( rows;
                   with --quick only 48 kHz); the summary names the slowest row of each mode
  --seconds S      timed audio per row (default 3; the full matrix has )" + juce::String (fullMatrixRowCount()) + R"( rows)
  --denormal       workload for denormal robustness: a loud warm-up, then a very quiet
                   noise tail (peak 1e-37) whose filter states fall into the subnormal range
  --json FILE      also write the rows as a JSON array of objects with the fields plugin,
                   mode, dual, crossover, air, lfos, rate, block, workload, realtime and
                   output (processed, silent or input)
                   (the Tavi settings are null for hosted plug-ins)
  --plugin PATH[#NAME]
                   also time a VST3 module (.vst3), an LV2 bundle (.lv2 folder) or an LV2
                   plug-in URI with its default settings on the same workload, rates and
                   blocks (repeatable); of a module with several plug-ins, the first,
                   or with PATH#NAME the one of that name or LV2 URI.
                   Only the calling thread's CPU time is counted, so work a plug-in
                   moves to its own threads is not.
  --peers          also time the Debian peers installed (the rotary speaker of
                   calf-plugins, the head filter of zam-plugins); the summary gives each
                   hosted plug-in's slowest row relative to Tavi's slowest
                   at the same rate and block
  --help           this text
)";
}

} // namespace Tavi::Bench
