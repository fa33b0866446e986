#pragma once

#include <algorithm>
#include <cmath>

namespace Tavi
{

// A fade between 0 and 1 that moves one step per sample towards its side, counted in whole
// steps so that it lands on exactly 0 and exactly 1, along the S-curve 3t^2 - 2t^3 (no kink
// at either end). Settled at either end, callers run their plain path (nothing is
// multiplied); in between they blend.
class FadeRamp
{
public:
    static constexpr double defaultSeconds = 0.02;

    void setLength (double sampleRate, double seconds = defaultSeconds) noexcept
    {
        length = std::max (1, static_cast<int> (std::lround (sampleRate * seconds)));
        position = std::min (position, length);
    }

    // Jumps to an end (nothing to fade from).
    void snap (bool toOne) noexcept { position = toOne ? length : 0; }

    bool isAtZero() const noexcept { return position == 0; }
    bool isAtOne() const noexcept { return position == length; }

    float value() const noexcept
    {
        if (position == length)
            return 1.0f;
        const float t = static_cast<float> (position) / static_cast<float> (length);
        return t * t * (3.0f - 2.0f * t);
    }

    // One sample towards 1 (up) or 0; returns the new value.
    float next (bool up) noexcept
    {
        if (up)
            position += position < length ? 1 : 0;
        else
            position -= position > 0 ? 1 : 0;
        return value();
    }

private:
    int length = 1, position = 0;
};

} // namespace Tavi
