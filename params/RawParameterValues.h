#pragma once

#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace Tavi
{

// The parameter tree's raw value cells (the atomic plain values), one per table row, fetched
// once. The audio thread builds its settings snapshot from them without a lock.
class RawParameterValues
{
public:
    explicit RawParameterValues (juce::AudioProcessorValueTreeState& parameters);

    // The unmodulated snapshot: every field from its parameter's cell.
    EngineSettings makeEngineSettings() const noexcept;

    std::atomic<float>& cell (int row) const noexcept { return *cells[(size_t) row]; }

private:
    std::array<std::atomic<float>*, numParameters> cells {};
};

} // namespace Tavi
