#pragma once

#include <algorithm>
#include <cmath>

namespace Tavi::OutputStage
{

constexpr float limiterKnee = 0.98f, limiterHeadroom = 0.02f;

// Dry/wet mix, then the bypass cross-fade back to the dry input (beta 0 = bypassed); for a
// float or for lanes of floats.
template <typename Value>
inline Value mixAndBypass (Value dry, Value wet, Value mix, Value bypassGain) noexcept
{
    const Value mixed = dry + (wet - dry) * mix;
    return dry + (mixed - dry) * bypassGain;
}

// Up to 0.98 the signal is left alone; above, it bends into 0.98 + 0.02 tanh((|x| - 0.98) / 0.02):
// continuous with slope 1 at the knee, rising, and never above full scale.
inline float softLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (! (a > limiterKnee))
        return x;
    const float bent = std::min (limiterKnee + limiterHeadroom * std::tanh ((a - limiterKnee) / limiterHeadroom), 1.0f);
    return std::copysign (bent, x);
}

// One output sample: the processed (wet) signal is limited, then mixed with the dry input and
// cross-faded for bypass, so mix 0 and a finished bypass give the input untouched at any level.
// Fully wet, the output is the limited signal; otherwise, with a dry input within full scale,
// it stays within full scale too (a mix of two values within it, without rounding's last bit).
inline float render (float dry, float wet, float mix, float bypassGain) noexcept
{
    if (! (std::abs (wet) > limiterKnee))
        return mixAndBypass (dry, wet, mix, bypassGain);

    const float limited = softLimit (wet);
    if (mix == 1.0f && bypassGain == 1.0f)
        return limited;
    const float out = mixAndBypass (dry, limited, mix, bypassGain);
    return std::abs (dry) <= 1.0f ? std::clamp (out, -1.0f, 1.0f) : out;
}

} // namespace Tavi::OutputStage
