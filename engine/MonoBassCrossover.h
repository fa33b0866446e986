#pragma once

#include "engine/Biquad.h"

namespace Tavi
{

// Fourth-order Linkwitz-Riley split of the stereo input: the lows summed to mono, the highs
// kept per channel. Below 35 Hz it is off and passes the input through unsplit.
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
        const float lowL = lowPassL[1].process (lowPassL[0].process (inL, lowPass), lowPass);
        const float lowR = lowPassR[1].process (lowPassR[0].process (inR, lowPass), lowPass);
        const float highL = highPassL[1].process (highPassL[0].process (inL, highPass), highPass);
        const float highR = highPassR[1].process (highPassR[0].process (inR, highPass), highPass);
        return { (lowL + lowR) * 0.5f, highL, highR };
    }

private:
    BiquadCoefficients lowPass, highPass;
    BiquadSection lowPassL[2], lowPassR[2], highPassL[2], highPassR[2];
    float lastCutoff = -1.0f;
};

} // namespace Tavi
