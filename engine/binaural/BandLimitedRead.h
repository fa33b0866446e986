#pragma once

#include <algorithm>
#include <cmath>

namespace Tavi
{

// Reads a short finite signal (zero outside its n samples) between its samples, band-limited
// to `cutoff` times its Nyquist frequency: a Kaiser-windowed sinc reaching `halfWidth` zero
// crossings of the low-pass each side. Used off the audio thread to shift and resample
// head-related responses. Plain C++: the build-time generator uses it too.
class BandLimitedRead
{
public:
    static constexpr int halfWidth = 32;
    static constexpr double beta = 7.0; // window shape: stop band near -70 dB

    static double at (const float* x, int n, double position, double cutoff) noexcept
    {
        cutoff = std::clamp (cutoff, 1.0e-3, 1.0);
        const double reach = halfWidth / cutoff;
        const int first = std::max (0, static_cast<int> (std::ceil (position - reach)));
        const int last = std::min (n - 1, static_cast<int> (std::floor (position + reach)));

        double sum = 0.0;
        for (int i = first; i <= last; ++i)
            sum += x[i] * weight (position - i, cutoff);
        return sum;
    }

    // The weight of a sample `offset` samples from the position read (zero beyond the reach).
    static double weight (double offset, double cutoff) noexcept
    {
        cutoff = std::clamp (cutoff, 1.0e-3, 1.0);
        const double reach = halfWidth / cutoff;
        return cutoff * sinc (cutoff * offset) * window (offset / reach);
    }

private:
    static double sinc (double t) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        return t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
    }

    // Kaiser window over u in [-1, 1].
    static double window (double u) noexcept
    {
        const double inside = 1.0 - u * u;
        static const double atEdge = 1.0 / besselI0 (beta);
        return inside <= 0.0 ? 0.0 : besselI0 (beta * std::sqrt (inside)) * atEdge;
    }

    static double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40 && term > 1.0e-12 * sum; ++k)
        {
            const double half = x / (2.0 * k);
            term *= half * half;
            sum += term;
        }
        return sum;
    }
};

} // namespace Tavi
