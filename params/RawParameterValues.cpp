/*
 * Looks up the value cell of each table row once, so that building a snapshot needs no search by
 * ID, just one atomic load per field.
 */
#include "params/RawParameterValues.h"

namespace Tavi
{

RawParameterValues::RawParameterValues (juce::AudioProcessorValueTreeState& parameters)
{
    for (int row = 0; row < numParameters; ++row)
    {
        cells[(size_t) row] = parameters.getRawParameterValue (parameterTable[(size_t) row].id);
        jassert (cells[(size_t) row] != nullptr);
    }
}

EngineSettings RawParameterValues::makeEngineSettings() const noexcept
{
    EngineSettings s;
    // Each load stands alone, so a snapshot can mix values from before and after a change that is
    // under way.
    for (int row = 0; row < numParameters; ++row)
        setField (s, parameterTable[(size_t) row], cells[(size_t) row]->load (std::memory_order_relaxed));
    return s;
}

} // namespace Tavi
