#pragma once

#include "bench/BenchWorkload.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Tavi::Bench
{

struct BenchOptions
{
    bool help = false;
    bool quick = false;             // only the 48 kHz, 512-sample rows
    bool heavyOnly = false;         // only the heaviest rows
    double seconds = 3.0;           // timed audio per row
    std::optional<int> block;       // every row at this block size instead of the matrix's
    Workload::Kind workload = Workload::Kind::noise;
    std::optional<juce::File> jsonFile;
    juce::StringArray plugins;      // VST3 / LV2 plug-ins to time on the same workload (with the peers found)

    bool editor = false;            // the editor's CPU instead of the processor's
    int editorWidth = 780, editorHeight = 610;
    float editorScale = 1.0f;
};

juce::Result parseBenchOptions (int argc, const char* const* argv, BenchOptions& options);
juce::String benchUsage();

} // namespace Tavi::Bench
