#pragma once

#include <complex>

namespace Tavi
{

// Normalised biquad coefficients (a0 = 1), designed in double precision.
struct BiquadDesign
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // Second-order Butterworth (Q = 1/sqrt 2) low- and high-pass: the audio-EQ-cookbook forms.
    static BiquadDesign butterworthLowPass (double cutoffHz, double sampleRate) noexcept;
    static BiquadDesign butterworthHighPass (double cutoffHz, double sampleRate) noexcept;

    // The same coefficients rounded to single precision.
    BiquadDesign roundedToFloat() const noexcept;

    // The frequency response at a frequency.
    std::complex<double> response (double hz, double sampleRate) const noexcept;
};

} // namespace Tavi
