#pragma once

#include "params/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace Tavi
{

// The processor's parameter boundary for the audio thread. The parameters themselves refuse a
// value that is not finite, but their raw cells can still be written past them; once per
// block, before anything reads them, a cell that holds a value that is not finite is put
// back to the last finite value seen there (at first, the parameter's default).
class RawParameterGuard
{
public:
    explicit RawParameterGuard (juce::AudioProcessorValueTreeState& parameters);

    // Audio thread, once per block. Says whether any cell holds another value than it did at
    // the block before (a repaired one counts as changed).
    bool repair() noexcept;

    // A finite plain value for a parameter whose raw cell may hold anything: the cell's
    // value, else the parameter's own value, else its default. Any thread.
    static float finiteValue (const juce::RangedAudioParameter& parameter, float rawValue) noexcept;

private:
    struct Cell
    {
        std::atomic<float>* raw = nullptr;
        float lastFinite = 0.0f;
    };
    std::array<Cell, numParameters> cells;
};

} // namespace Tavi
