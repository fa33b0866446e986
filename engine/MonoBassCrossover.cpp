#include "engine/MonoBassCrossover.h"

#include <cmath>
#include <initializer_list>

namespace Tavi
{

void MonoBassCrossover::reset() noexcept
{
    for (auto* sections : { lowPassL, lowPassR, highPassL, highPassR })
        for (int i = 0; i < 2; ++i)
            sections[i].reset();
    lastCutoff = -1.0f;
}

bool MonoBassCrossover::update (float cutoffHz, double sampleRate) noexcept
{
    if (! (cutoffHz >= minimumCutoff))
        return false;

    if (std::abs (cutoffHz - lastCutoff) > redesignTolerance)
    {
        lastCutoff = cutoffHz;
        lowPass = BiquadCoefficients::butterworthLowPass (cutoffHz, sampleRate);
        highPass = BiquadCoefficients::butterworthHighPass (cutoffHz, sampleRate);
    }
    return true;
}

} // namespace Tavi
