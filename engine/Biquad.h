#pragma once

namespace Tavi
{

// Normalised biquad coefficients (a0 = 1).
struct BiquadCoefficients
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Second-order Butterworth (Q = 1/sqrt 2) low- and high-pass, designed in double precision.
    static BiquadCoefficients butterworthLowPass (double cutoffHz, double sampleRate) noexcept;
    static BiquadCoefficients butterworthHighPass (double cutoffHz, double sampleRate) noexcept;
};

} // namespace Tavi
