/*
 * Keeps one atomic offset per table row and adds those that are not 0 to a settings snapshot.
 * set() raises a shared flag after storing an offset, and applyTo() tests that flag first, so a
 * block without modulation skips the table.
 */
#include "plugin/HostModulation.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

bool HostModulation::isTarget (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 && parameterIndex < numParameters
        && parameterTable[(size_t) parameterIndex].type == ParameterType::number;
}

void HostModulation::set (int parameterIndex, float offset) noexcept
{
    // std::clamp would let a NaN through, so it is refused here; an infinity ends at -1 or 1.
    if (! isTarget (parameterIndex) || std::isnan (offset))
        return;
    offsets[(size_t) parameterIndex].store (std::clamp (offset, -1.0f, 1.0f), relaxed);
    // Storing 0 leaves the flag up, since other rows may still hold an offset.
    if (offset != 0.0f)
        anyOffset.store (true, std::memory_order_release);
}

float HostModulation::get (int parameterIndex) const noexcept
{
    return isTarget (parameterIndex) ? offsets[(size_t) parameterIndex].load (relaxed) : 0.0f;
}

void HostModulation::clear() noexcept
{
    anyOffset.store (false, relaxed);
    for (auto& offset : offsets)
        offset.store (0.0f, relaxed);
}

void HostModulation::applyTo (EngineSettings& settings) const noexcept
{
    if (! anyOffset.load (std::memory_order_acquire))
        return;
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& row = parameterTable[i];
        const float offset = offsets[i].load (relaxed);
        if (row.type != ParameterType::number || offset == 0.0f)
            continue;
        auto& value = settings.*(row.field.number);
        // With a range of 0 to 300, an offset of 0.25 adds 75: 110 becomes 185, while 280 stops at
        // 300.
        value = std::clamp (value + offset * (row.end - row.start), row.start, row.end);
    }
}

} // namespace Tavi
