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

// One biquad section in transposed direct form II.
struct BiquadSection
{
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x, const BiquadCoefficients& c) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
};

} // namespace Tavi
