/*
 * Formats finished benchmark rows as a fixed-width text table, a per-plug-in summary and a JSON
 * array. The summary reuses the table line for the rows it singles out, so a row reads the same in
 * both places. Tavi's settings are optional in a row: where they are missing, the table shows a
 * dash and the JSON a null. A higher realtime factor means faster, so the slowest row is the one
 * with the smallest number.
 */
#include "bench/BenchReport.h"
#include "params/ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Tavi::Bench
{

namespace
{
    // Pads but does not cut: a text as long as its column or longer runs into the next one.
    juce::String column (const juce::String& text, int width) { return text.paddedRight (' ', width); }
    juce::String yesNo (bool b) { return b ? "yes" : "no"; }
    // The index is clamped to the label table, so an out-of-range mode shows the nearest end's
    // label instead of reading past the array.
    juce::String modeName (int mode) { return modeLabels[(size_t) juce::jlimit (0, numMotionModes - 1, mode)]; }

    juce::String outputNote (OutputCheck c)
    {
        return c == OutputCheck::silent ? " (silent output: not a speed result)"
             : c == OutputCheck::passesInput ? " (output equals input: not a speed result)"
                                              : "";
    }

    juce::String outputName (OutputCheck c)
    {
        return c == OutputCheck::silent ? "silent" : c == OutputCheck::passesInput ? "input" : "processed";
    }

    // One decimal below 100, whole numbers from there on: 42.37 gives "42.4x" and 250.6 gives
    // "251x".
    juce::String factorText (double realtime)
    {
        return (realtime < 100.0 ? juce::String (realtime, 1) : juce::String ((juce::int64) std::llround (realtime))) + "x";
    }
} // namespace

juce::String tableHeader()
{
    // The widths here and in tableLine must be changed together, or the headings no longer stand
    // above their values.
    return column ("plugin", 20) + column ("mode", 10) + column ("dual", 6) + column ("xover", 7) + column ("air", 5)
           + column ("lfos", 6) + column ("head", 10) + column ("rate", 8) + column ("block", 7) + column ("workload", 10) + "realtime";
}

juce::String tableLine (const BenchRow& row)
{
    const auto& t = row.tavi;
    // Cut to 19 characters so that at least one space remains in the 20-wide column.
    return column (row.plugin.substring (0, 19), 20)
           + column (t ? modeName (t->mode) : "-", 10)
           + column (t ? yesNo (t->dual) : "-", 6)
           + column (t ? yesNo (t->crossover) : "-", 7)
           + column (t ? juce::String (t->air ? 1 : 0) : "-", 5)
           + column (t ? yesNo (t->lfos) : "-", 6)
           + column (t ? juce::String (t->binaural ? "binaural" : "classic") : "-", 10)
           + column (juce::String (row.rate, 0), 8)
           + column (juce::String (row.block), 7)
           + column (row.workload, 10)
           + factorText (row.realtime) + outputNote (row.output);
}

juce::String tableSummary (const std::vector<BenchRow>& rows)
{
    // Holds pointers into the caller's rows, which must stay unchanged while the summary is built.
    // A list is created only when a row is added to it, so none is empty and front() and back()
    // are valid. The map also puts the plug-ins in name order.
    std::map<juce::String, std::vector<const BenchRow*>> byPlugin;
    for (const auto& r : rows)
        byPlugin[r.plugin].push_back (&r);

    juce::String out;
    for (auto& [name, list] : byPlugin)
    {
        // Ascending by factor, so the slowest row comes first. The slowest row per mode below
        // relies on this order too.
        std::sort (list.begin(), list.end(), [] (auto* a, auto* b) { return a->realtime < b->realtime; });
        // With an even count the median is the upper of the two middle rows: of 4 rows it is index
        // 2, the third slowest.
        out << name << ": " << (int) list.size() << " rows, slowest " << factorText (list.front()->realtime)
            << ", median " << factorText (list[list.size() / 2]->realtime)
            << ", fastest " << factorText (list.back()->realtime) << "\n";
        out << "  slowest row: " << tableLine (*list.front()).trim() << "\n";
        if (name != "Tavi" && byPlugin.count ("Tavi") > 0)
        {
            // Against Tavi's slowest row at the same rate and block.
            const BenchRow* slowestTavi = nullptr;
            // Looks for the minimum instead of taking the first match, because Tavi's list may not
            // be sorted yet: plug-ins whose names come earlier in the map are handled before it.
            for (const auto* t : byPlugin.at ("Tavi"))
                if (t->rate == list.front()->rate && t->block == list.front()->block && (slowestTavi == nullptr || t->realtime < slowestTavi->realtime))
                    slowestTavi = t;
            // Tavi may have no row at this rate and block, and then the line is left out. A
            // plug-in at 50x against Tavi's 20x prints 2.50.
            if (slowestTavi != nullptr)
                out << "  " << juce::String (list.front()->realtime / slowestTavi->realtime, 2)
                    << " times as fast as Tavi's slowest row at the same rate and block\n";
        }

        std::map<int, const BenchRow*> slowestOfMode;
        // The first row met for a mode is its slowest, as the list is sorted. Hosted plug-ins have
        // no settings, so the map stays empty for them.
        for (const auto* r : list)
            if (r->tavi.has_value() && slowestOfMode.count (r->tavi->mode) == 0)
                slowestOfMode[r->tavi->mode] = r;
        for (const auto& [mode, r] : slowestOfMode)
            out << "  slowest " << modeName (mode) << ": " << tableLine (*r).trim() << "\n";
    }
    return out;
}

juce::String rowsToJson (const std::vector<BenchRow>& rows)
{
    juce::Array<juce::var> array;
    for (const auto& r : rows)
    {
        // The object is reference-counted, and the var made from it at the end of the loop takes
        // it over, so it is not deleted here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("plugin", r.plugin);
        // A default-constructed var is written as null, so every object has the same keys.
        object->setProperty ("mode", r.tavi ? juce::var (modeName (r.tavi->mode)) : juce::var());
        object->setProperty ("dual", r.tavi ? juce::var (r.tavi->dual) : juce::var());
        object->setProperty ("crossover", r.tavi ? juce::var (r.tavi->crossover) : juce::var());
        object->setProperty ("air", r.tavi ? juce::var (r.tavi->air ? 1 : 0) : juce::var());
        object->setProperty ("lfos", r.tavi ? juce::var (r.tavi->lfos) : juce::var());
        object->setProperty ("headModel", r.tavi ? juce::var (r.tavi->binaural ? "Binaural" : "Classic") : juce::var());
        object->setProperty ("rate", (int) r.rate);
        object->setProperty ("block", r.block);
        object->setProperty ("workload", r.workload);
        object->setProperty ("realtime", r.realtime);
        object->setProperty ("output", outputName (r.output));
        array.add (juce::var (object));
    }
    return juce::JSON::toString (juce::var (array), false);
}

} // namespace Tavi::Bench
