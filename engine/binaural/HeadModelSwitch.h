#pragma once

#include "engine/FadeRamp.h"

#include <cmath>

namespace Tavi
{

// The change between the classic and the binaural head model. A model that starts is
// rendered unheard first, for as long as its longest read reaches back and its delay ramps
// take to settle (its lines and filters start empty), then the two cross-fade over 20 ms,
// equal power; the model faded out stops. Settled, only one model runs and nothing is
// multiplied.
class HeadModelSwitch
{
public:
    static constexpr double fadeSeconds = 0.02;
    static constexpr double warmUpSeconds = 0.04; // distance ramp 20 ms, longest read 15.2 ms, a margin

    void prepare (double sampleRate) noexcept
    {
        ramp.setLength (sampleRate, fadeSeconds);
        warmUpNeeded = static_cast<int> (std::ceil (sampleRate * warmUpSeconds));
        reset();
    }

    // Start of a stream: the next setting is taken as it is.
    void reset() noexcept
    {
        startOfStream = true;
        classicRan = binauralRan = false;
    }

    void setBinaural (bool on) noexcept
    {
        binaural = on;
        if (startOfStream)
        {
            startOfStream = false;
            ramp.snap (on);
            warmed = 0;
        }
    }

    // Which models render the coming chunk, and which of them start with it (their state is
    // to be cleared first). Call once per chunk, before fill().
    struct Runs
    {
        bool classic, binaural, classicStarts, binauralStarts;
        bool fading; // both run: blend with fill()'s gains
    };

    Runs beginChunk() noexcept
    {
        Runs r;
        r.classic = ! ramp.isAtOne() || ! binaural;
        r.binaural = ! ramp.isAtZero() || binaural;
        r.classicStarts = r.classic && ! classicRan;
        r.binauralStarts = r.binaural && ! binauralRan;
        r.fading = r.classic && r.binaural;
        if (r.classicStarts || r.binauralStarts)
            warmed = 0;
        classicRan = r.classic;
        binauralRan = r.binaural;
        return r;
    }

    // While both run: the next numSamples gains of each model (cos and sin of pi/2 u, u the
    // binaural share; 0 for the model still warming up).
    void fill (float* classicGain, float* binauralGain, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const bool atStart = binaural ? ramp.isAtZero() : ramp.isAtOne();
            float u;
            if (atStart && warmed < warmUpNeeded)
            {
                ++warmed;
                u = ramp.value();
            }
            else
            {
                u = ramp.next (binaural);
            }
            const float angle = 1.5707963267948966f * u;
            classicGain[n] = u <= 0.0f ? 1.0f : (u >= 1.0f ? 0.0f : std::cos (angle));
            binauralGain[n] = u <= 0.0f ? 0.0f : (u >= 1.0f ? 1.0f : std::sin (angle));
        }
        if (binaural ? ramp.isAtOne() : ramp.isAtZero())
            warmed = 0;
    }

private:
    FadeRamp ramp; // the binaural share
    bool binaural = false, startOfStream = true;
    bool classicRan = false, binauralRan = false;
    int warmed = 0, warmUpNeeded = 1;
};

} // namespace Tavi
