/*
 * Compares every raw cell with the last finite value seen there. A quick pass looks for any
 * difference in bits; a second pass runs only when there is one, and either accepts the new value
 * or writes the old one back.
 */
#include "plugin/RawParameterGuard.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Tavi
{

RawParameterGuard::RawParameterGuard (juce::AudioProcessorValueTreeState& parameters)
{
    for (size_t i = 0; i < cells.size(); ++i)
    {
        auto* parameter = parameters.getParameter (allParameterIds[i]);
        cells[i].raw = parameters.getRawParameterValue (allParameterIds[i]);
        jassert (parameter != nullptr && cells[i].raw != nullptr);
        // The default is normalised, while the cells hold plain values, hence the conversion.
        cells[i].lastFinite = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }
}

bool RawParameterGuard::repair() noexcept
{
    // Most blocks nothing has moved: one pass without branches says so.
    std::uint32_t differs = 0;
    for (const auto& cell : cells)
        differs |= std::bit_cast<std::uint32_t> (cell.raw->load (std::memory_order_relaxed)) ^ std::bit_cast<std::uint32_t> (cell.lastFinite);
    if (differs == 0)
        return false;

    bool changed = false;
    for (auto& cell : cells)
    {
        float value = cell.raw->load (std::memory_order_relaxed);
        // 0.0 and -0.0 differ in the first pass but are equal here, so that pair does not count as
        // a change.
        if (value == cell.lastFinite) // never true of a value that is not finite
            continue;
        changed = true;
        // The exchange compares bits rather than numbers, so a NaN matches itself and can be
        // replaced.
        if (std::isfinite (value))
            cell.lastFinite = value;
        else // unless a new value has arrived meanwhile
            cell.raw->compare_exchange_strong (value, cell.lastFinite, std::memory_order_relaxed);
    }
    return changed;
}

float RawParameterGuard::finiteValue (const juce::RangedAudioParameter& parameter, float rawValue) noexcept
{
    if (std::isfinite (rawValue))
        return rawValue;
    // The parameter keeps its own normalised value apart from the cell, so it can still be good
    // when the cell is not.
    const float own = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (own) ? own : parameter.convertFrom0to1 (parameter.getDefaultValue());
}

} // namespace Tavi
