/*
 * Turns the command line into a BenchOptions and holds the help text. Parsing stops at the first
 * problem and returns its message. Values are range-checked as they are read, and the combinations
 * that only make sense with or without the editor are checked after that. The help text takes its
 * row counts from the same matrix functions that define the rows, so the numbers follow a change
 * of the matrix.
 */
#include "bench/BenchOptions.h"
#include "bench/BenchMatrix.h"
#include "bench/BenchPeers.h"
#include "tools/common/CommandLine.h"

#include <cmath>
#include <tuple>

namespace Tavi::Bench
{

// Writes into the caller's options as it goes, so after a failure they may be partly filled and
// should not be used. Options that are absent leave the caller's value in place, which is how the
// defaults of BenchOptions come through.
juce::Result parseBenchOptions (int argc, const char* const* argv, BenchOptions& o)
{
    // The second field marks an option that takes a value, the third one that may be repeated. An
    // option must be listed here before the code below can ask for it.
    static const std::vector<Tools::OptionSpec> specs {
        { "help" }, { "quick" }, { "heavy" }, { "denormal" }, { "seconds", true }, { "block", true }, { "json", true }, { "plugin", true, true }, { "peers" },
        { "editor" }, { "size", true }, { "scale", true },
    };

    Tools::CommandLine cl;
    if (auto r = cl.parse (argc, argv, specs); r.failed())
        return r;
    // Every input is a named option, so a stray word is an error; this catches a value typed after
    // a plain flag, such as "--quick 5".
    if (! cl.positionals().isEmpty())
        return juce::Result::fail ("unexpected argument '" + cl.positionals()[0] + "' (see --help)");

    // Help is only recorded. The remaining options are still checked, so a bad value next to
    // --help gives an error result.
    o.help = cl.has ("help");
    o.quick = cl.has ("quick");
    o.heavyOnly = cl.has ("heavy");
    if (cl.has ("denormal"))
        o.workload = Workload::Kind::denormal;

    if (cl.has ("seconds"))
    {
        const auto v = Tools::parseNumber (cl.value ("seconds"));
        // Both ends are allowed: 0.01 and 600 pass, 0.005 and 601 fail.
        if (! v.has_value() || *v < 0.01 || *v > 600.0)
            return juce::Result::fail ("--seconds needs a number from 0.01 to 600, not '" + cl.value ("seconds") + "'");
        o.seconds = *v;
    }
    if (cl.has ("block"))
    {
        const auto v = Tools::parseNumber (cl.value ("block"));
        // The comparison with floor rejects fractions such as 512.5, so the cast below loses
        // nothing. The size need not be a power of two: 100 passes.
        if (! v.has_value() || *v < 16.0 || *v > 4096.0 || *v != std::floor (*v))
            return juce::Result::fail ("--block needs a whole number from 16 to 4096, not '" + cl.value ("block") + "'");
        o.block = static_cast<int> (*v);
    }
    // A relative name is resolved against the working directory; getChildFile returns an absolute
    // path as it is.
    if (cl.has ("json"))
        o.jsonFile = juce::File::getCurrentWorkingDirectory().getChildFile (cl.value ("json"));
    // The plug-ins named by hand come first and the installed peers are appended, so --plugin and
    // --peers can be combined.
    o.plugins = cl.all ("plugin");
    if (cl.has ("peers"))
        o.plugins.addArray (installedPeers());

    o.editor = cl.has ("editor");
    // Without --editor the parse ends inside this block, so everything after it deals with the
    // editor run alone.
    if (! o.editor)
    {
        for (const auto* name : { "size", "scale" })
            if (cl.has (name))
                return juce::Result::fail (juce::String ("--") + name + " applies only to --editor");
        return juce::Result::ok();
    }

    // These options shape the processor's rows and have no meaning for the editor. The ones both
    // kinds of run share, --seconds and --json, are absent from the list on purpose: adding them
    // would forbid a documented use.
    for (const auto* name : { "quick", "heavy", "block", "denormal", "plugin", "peers" })
        if (cl.has (name))
            return juce::Result::fail (juce::String ("--editor and --") + name + " exclude each other");
    // Sets the editor's default explicitly, so it holds whatever value the options object arrived
    // with.
    if (! cl.has ("seconds"))
        o.seconds = 3.0;
    if (cl.has ("size"))
    {
        // Only the form of the text is checked here. The editor's own resize limits are applied
        // when the editor is sized, so the measured size can differ from the one asked for.
        const auto size = Tools::parseSize (cl.value ("size"));
        if (! size.has_value())
            return juce::Result::fail ("--size needs WIDTHxHEIGHT in pixels, e.g. 780x610, not '" + cl.value ("size") + "'");
        std::tie (o.editorWidth, o.editorHeight) = *size;
    }
    if (cl.has ("scale"))
    {
        const auto v = Tools::parseNumber (cl.value ("scale"));
        if (! v.has_value() || *v < 0.5 || *v > 4.0)
            return juce::Result::fail ("--scale needs a number from 0.5 to 4, not '" + cl.value ("scale") + "'");
        o.editorScale = (float) *v;
    }
    return juce::Result::ok();
}

juce::String benchUsage()
{
    // The raw literal ends at the first closing parenthesis followed by a quote, so the help text
    // must not contain that pair. Where a count is inserted, the parenthesis just before the quote
    // belongs to the delimiter and the opening one before it is printed, giving "(N rows".
    return R"(Usage: tavi-bench [--quick] [--heavy] [--seconds S] [--block N] [--denormal] [--json FILE] [--plugin PATH[#NAME]]... [--peers]
       tavi-bench --editor [--seconds S] [--size WxH] [--scale F] [--json FILE]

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
                   settle), in both head models (Classic, Binaural), at 48 and 96 kHz
                   with 512-sample blocks ()" + juce::String (taviMatrix (true).size() * formatsToRun (false, true).size()) + R"( rows;
                   with --quick only 48 kHz); the summary names the slowest row of each mode
  --block N        every row with blocks of N samples (16 to 4096) instead of the
                   matrix's block sizes (rows that differ only in block size run once)
  --seconds S      timed audio per row (default 3; the full matrix has )" + juce::String (fullMatrixRowCount()) + R"( rows)
  --denormal       workload for denormal robustness: a loud warm-up, then a very quiet
                   noise tail (peak 1e-37) whose filter states fall into the subnormal range
  --json FILE      also write the rows as a JSON array of objects with the fields plugin,
                   mode, dual, crossover, air, lfos, headModel, rate, block, workload, realtime and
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

With --editor it measures the open editor instead: the message thread's CPU time per
second of wall-clock time and per frame, with the editor painted off-screen by the software
renderer at 60 frames a second (each frame paints only what the editor invalidated, as a
window does) and its own timers running, in three states of S seconds each (default 3):
  idle    the processor prepared but no audio running (a host that is stopped)
  still   audio running in real time (a 220 Hz sine, the transport playing at 120 BPM),
          the source in MANUAL and every knob LFO off: nothing on screen moves
  moving  the same audio through "Celestial 360 Orbit": the source orbits with its trail
          and the Radius and Air LFOs move their knobs' arcs
  --size WxH       the editor's size (within its resize limits; default 780x610)
  --scale F        the display scale the editor is painted at, 0.5 to 4 (default 1)
)";
}

} // namespace Tavi::Bench
