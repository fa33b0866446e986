/*
 * Designs second-order filters and evaluates their frequency response. Both designs start from the
 * same shared terms and differ only in the numerator.
 */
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

    // alpha is sin (w0) / (2Q), which for Q = 1/sqrt 2 becomes sin (w0) / sqrt 2. The cutoff must
    // lie strictly between 0 and half the sample rate, or alpha is not positive and the filter is
    // not stable.
    ButterworthTerms butterworthTerms (double cutoffHz, double sampleRate) noexcept
    {
        const double w0 = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
        const double alpha = std::sin (w0) / std::numbers::sqrt2;
        return { std::cos (w0), 1.0 + alpha, alpha };
    }

    double toFloat (double x) noexcept { return static_cast<double> (static_cast<float> (x)); }
}

BiquadDesign BiquadDesign::butterworthLowPass (double cutoffHz, double sampleRate) noexcept
{
    const auto [c, a0, alpha] = butterworthTerms (cutoffHz, sampleRate);
    // Dividing by a0 normalises the set, and the gain at 0 Hz comes out as 1.
    const double b0 = (1.0 - c) / 2.0 / a0;
    return { b0, (1.0 - c) / a0, b0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

BiquadDesign BiquadDesign::butterworthHighPass (double cutoffHz, double sampleRate) noexcept
{
    const auto [c, a0, alpha] = butterworthTerms (cutoffHz, sampleRate);
    // The numerator sums to zero, so 0 Hz is blocked.
    const double b0 = (1.0 + c) / 2.0 / a0;
    return { b0, -(1.0 + c) / a0, b0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

BiquadDesign BiquadDesign::roundedToFloat() const noexcept
{
    return { toFloat (b0), toFloat (b1), toFloat (b2), toFloat (a1), toFloat (a2) };
}

std::complex<double> BiquadDesign::response (double hz, double sampleRate) const noexcept
{
    // z1 is a delay of one sample at this frequency, and z2 a delay of two.
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * hz / sampleRate), z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

} // namespace Tavi
