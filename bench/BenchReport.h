#pragma once

#include "bench/BenchRow.h"

#include <vector>

namespace Tavi::Bench
{

juce::String tableHeader();
juce::String tableLine (const BenchRow& row);

// Fastest, median and slowest rows per plug-in.
juce::String tableSummary (const std::vector<BenchRow>& rows);

// The rows as a JSON array of objects: plugin, mode, dual, crossover, air, rate, block,
// workload, realtime (mode, dual, crossover and air are null for hosted plug-ins).
juce::String rowsToJson (const std::vector<BenchRow>& rows);

} // namespace Tavi::Bench
