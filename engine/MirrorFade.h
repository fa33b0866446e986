#pragma once

#include "engine/FadeRamp.h"

#include <cmath>

namespace Tavi
{

// Dual mode switching on or off. Lines 0 and 1 change from carrying mid/side to carrying the
// left input, source A's level from 1 to 0.72, and source B (the mirror, at 0.72) comes in:
// all of it cross-fades over 20 ms, equal power between the two sources. Lines 2 and 3 are
// written only while dual mode is on or fading; when it comes on they are filled with the
// current input for as long as the longest read reaches back before source B fades in, so
// nothing older is ever heard.
class MirrorFade
{
public:
    static constexpr double fadeSeconds = 0.02;
    static constexpr double longestReadSeconds = 0.0152; // distance 14.5 ms + interaural 0.68 ms
    static constexpr float dualGain = 0.72f;

    enum class Layout
    {
        single, // lines 0 and 1 carry mid/side; source A alone
        dual,   // lines 0, 1 carry the left input and 2, 3 the right; sources A and B
        fading  // all four lines written, the two layouts blended
    };

    void prepare (double sampleRate) noexcept
    {
        ramp.setLength (sampleRate, fadeSeconds);
        freshNeeded = static_cast<int> (std::ceil (sampleRate * longestReadSeconds)) + 8;
        reset();
    }

    // Start of a stream (the lines are clear): the next setting is taken as it is.
    void reset() noexcept { startOfStream = true; }

    void setDual (bool on) noexcept
    {
        dual = on;
        if (startOfStream)
        {
            startOfStream = false;
            ramp.snap (on);
            freshSamples = on ? freshNeeded : 0;
        }
    }

    Layout layout() const noexcept
    {
        if (! dual && ramp.isAtZero())
            return Layout::single;
        return dual && ramp.isAtOne() ? Layout::dual : Layout::fading;
    }

    // In the fading layout: lines 2 and 3 start being written with this run (their ears
    // start from the current geometry).
    bool linesStartNow() const noexcept { return freshSamples == 0; }

    // In the fading layout: the next numSamples values of sin(pi/2 u), u the share of the
    // dual layout; lines 2 and 3 are written for each of them.
    void fill (float* sineOfShare, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const bool up = dual && freshSamples >= freshNeeded;
            const float u = ramp.next (up);
            sineOfShare[n] = u >= 1.0f ? 1.0f : std::sin (1.5707963267948966f * u);
            freshSamples += freshSamples < freshNeeded ? 1 : 0;
        }
        if (! dual && ramp.isAtZero())
            freshSamples = 0; // back to single: lines 2 and 3 are left behind
    }

    // The two sources' gains for a share whose sine is s: equal power, from A alone at 1 to both at 0.72.
    static float gainA (float s) noexcept { return std::sqrt (1.0f - (1.0f - dualGain * dualGain) * s * s); }
    static float gainB (float s) noexcept { return dualGain * s; }

private:
    FadeRamp ramp;
    bool dual = false, startOfStream = true;
    int freshSamples = 0, freshNeeded = 1;
};

} // namespace Tavi
