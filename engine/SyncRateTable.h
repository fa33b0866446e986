#pragma once

#include <array>

namespace Tavi
{

constexpr int numSyncRates = 9;

// Labels of the sync-rate choices, shared by the syncRate parameter and the LFO rates.
inline constexpr std::array<const char*, numSyncRates> syncRateLabels {
    "1/16", "1/8", "1/8T", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars"
};

// Trajectory cycles per quarter note of each sync-rate index; a bar is four quarter notes.
inline constexpr std::array<double, numSyncRates> syncRateCyclesPerQuarter { 4.0, 2.0, 3.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125 };

// An index outside 0..8 gives the "1 Bar" value.
constexpr double cyclesPerQuarter (int index) noexcept
{
    return (index >= 0 && index < numSyncRates) ? syncRateCyclesPerQuarter[(std::size_t) index] : 0.25;
}

} // namespace Tavi
