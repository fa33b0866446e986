#include "engine/MonoBassCrossover.h"

#include <cmath>

namespace Tavi
{

void MonoBassCrossover::reset() noexcept
{
    for (auto& section : sections)
        section = {};
    lastCutoff = -1.0f;
}

bool MonoBassCrossover::update (float cutoffHz, double sampleRate) noexcept
{
    if (! (cutoffHz >= minimumCutoff))
        return false;

    if (std::abs (cutoffHz - lastCutoff) > redesignTolerance)
    {
        lastCutoff = cutoffHz;
        const auto lp = BiquadCoefficients::butterworthLowPass (cutoffHz, sampleRate);
        const auto hp = BiquadCoefficients::butterworthHighPass (cutoffHz, sampleRate);
        using Lanes::Float4;
        coefficients = { Float4::of (lp.b0, lp.b0, hp.b0, hp.b0), Float4::of (lp.b1, lp.b1, hp.b1, hp.b1),
                         Float4::of (lp.b2, lp.b2, hp.b2, hp.b2), Float4::of (lp.a1, lp.a1, hp.a1, hp.a1),
                         Float4::of (lp.a2, lp.a2, hp.a2, hp.a2) };
    }
    return true;
}

} // namespace Tavi
