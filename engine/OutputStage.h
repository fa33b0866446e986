#pragma once

#include <cmath>

namespace Tavi::OutputStage
{

// Dry/wet mix, then the bypass cross-fade back to the dry input (beta 0 = bypassed).
inline float mixAndBypass (float dry, float wet, float mix, float bypassGain) noexcept
{
    const float mixed = dry + (wet - dry) * mix;
    return dry + (mixed - dry) * bypassGain;
}

// Above +-0.98 the output is bent by 1.02 tanh(0.95 x); below it is left alone.
inline float softLimit (float x) noexcept
{
    constexpr float threshold = 0.98f;
    return std::abs (x) > threshold ? 1.02f * std::tanh (0.95f * x) : x;
}

} // namespace Tavi::OutputStage
