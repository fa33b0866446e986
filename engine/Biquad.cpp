#include "engine/Biquad.h"

#include <cmath>
#include <numbers>

namespace Tavi
{

namespace
{
    struct ButterworthTerms
    {
        double c, a0, alpha;
    };

    ButterworthTerms butterworthTerms (double cutoffHz, double sampleRate) noexcept
    {
        const double w0 = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
        const double alpha = std::sin (w0) / std::numbers::sqrt2;
        return { std::cos (w0), 1.0 + alpha, alpha };
    }
}

BiquadCoefficients BiquadCoefficients::butterworthLowPass (double cutoffHz, double sampleRate) noexcept
{
    const auto [c, a0, alpha] = butterworthTerms (cutoffHz, sampleRate);
    const auto b0 = static_cast<float> ((1.0 - c) / 2.0 / a0);
    return { b0, static_cast<float> ((1.0 - c) / a0), b0,
             static_cast<float> (-2.0 * c / a0), static_cast<float> ((1.0 - alpha) / a0) };
}

BiquadCoefficients BiquadCoefficients::butterworthHighPass (double cutoffHz, double sampleRate) noexcept
{
    const auto [c, a0, alpha] = butterworthTerms (cutoffHz, sampleRate);
    const auto b0 = static_cast<float> ((1.0 + c) / 2.0 / a0);
    return { b0, static_cast<float> (-(1.0 + c) / a0), b0,
             static_cast<float> (-2.0 * c / a0), static_cast<float> ((1.0 - alpha) / a0) };
}

} // namespace Tavi
