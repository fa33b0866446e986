#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Tavi::Bench
{

// The Tavi settings of one row; hosted plug-ins run with their own defaults and have none.
struct TaviSettings
{
    int mode = 0;           // a MotionMode index
    bool dual = false;
    bool crossover = true;  // monoBassHz 110, else 0 (off)
    bool air = false;       // air 1, else 0
    bool lfos = true;       // the knob LFOs of factory preset 0 running, else all off
    bool binaural = false;  // the binaural head model (the built-in set), else the classic one
};

// What a row's warm-up output showed: processed audio, silence, or its input unchanged (neither
// of the last two is a speed result).
enum class OutputCheck { processed, silent, passesInput };

// One measured row of the table.
struct BenchRow
{
    juce::String plugin;                 // "Tavi", or the hosted plug-in's name
    std::optional<TaviSettings> tavi;
    double rate = 48000.0;
    int block = 512;
    juce::String workload;
    double realtime = 0.0;               // audio seconds per CPU second
    OutputCheck output = OutputCheck::processed;
};

} // namespace Tavi::Bench
