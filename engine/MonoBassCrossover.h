#pragma once

#include "engine/Biquad.h"
#include "engine/Lanes.h"

namespace Tavi
{

// Fourth-order Linkwitz-Riley split of the stereo input: the lows summed to mono, the highs
// kept per channel. Below 35 Hz it is off and passes the input through unsplit.
//
// Four biquad chains run side by side as lanes (left low-pass, right low-pass, left
// high-pass, right high-pass), each two cascaded sections in transposed direct form II.
class MonoBassCrossover
{
public:
    static constexpr float minimumCutoff = 35.0f;
    static constexpr float redesignTolerance = 0.25f;

    struct Split
    {
        float low, highL, highR;
    };

    // Clears the filter states and forces a new design on the next update.
    void reset() noexcept;

    // Once per block: re-designs for a new cut-off; returns whether the crossover is on.
    bool update (float cutoffHz, double sampleRate) noexcept;

    Split process (float inL, float inR) noexcept
    {
        const auto x = Lanes::Float4::of (inL, inR, inL, inR);
        const auto y = sections[1].process (sections[0].process (x, coefficients), coefficients);
        float out[4];
        y.store (out);
        return { (out[0] + out[1]) * 0.5f, out[2], out[3] };
    }

private:
    struct LaneCoefficients
    {
        Lanes::Float4 b0, b1, b2, a1, a2;
    };

    struct LaneSection
    {
        Lanes::Float4 s1 = Lanes::Float4::fill (0.0f), s2 = Lanes::Float4::fill (0.0f);

        Lanes::Float4 process (Lanes::Float4 x, const LaneCoefficients& c) noexcept
        {
            const auto y = c.b0 * x + s1;
            s1 = (c.b1 * x - c.a1 * y) + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    LaneCoefficients coefficients {};
    LaneSection sections[2];
    float lastCutoff = -1.0f;
};

} // namespace Tavi
