#pragma once

#include <algorithm>
#include <cmath>

namespace Tavi
{

// The sample rates the engine and the knob LFOs run at: every rate from 8000 Hz to 384 kHz
// as itself; a rate outside them runs at the nearest of the two, and one that is not a
// number at 48 kHz.
struct SupportedSampleRate
{
    static constexpr double minimum = 8000.0, maximum = 384000.0, fallback = 48000.0;

    static double nearestTo (double requested) noexcept
    {
        return std::isnan (requested) ? fallback : std::clamp (requested, minimum, maximum);
    }
};

} // namespace Tavi
