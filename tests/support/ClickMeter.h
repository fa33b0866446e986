#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace Tavi::Testing
{

// How loud a click is: the signal high-passed at 5 kHz (eighth-order Butterworth, four
// biquads in double precision), then the largest RMS over 10 ms windows (1 ms apart) that
// lie inside [from, to) seconds. A steady low tone leaves next to nothing above 5 kHz; a
// jump in level, delay or position spreads over the whole spectrum.
struct ClickMeter
{
    static constexpr double cutoffHz = 5000.0, windowSeconds = 0.01, hopSeconds = 0.001;

    static std::vector<double> highBand (const std::vector<float>& x, double sampleRate)
    {
        std::vector<double> y (x.begin(), x.end());
        const double w0 = 2.0 * M_PI * cutoffHz / sampleRate, c = std::cos (w0), s = std::sin (w0);
        for (int k = 0; k < 4; ++k)
        {
            // The four pole pairs of an eighth-order Butterworth: Q = 1 / (2 sin((2k + 1) pi / 16)).
            const double q = 1.0 / (2.0 * std::sin ((2.0 * k + 1.0) * M_PI / 16.0));
            const double alpha = s / (2.0 * q), a0 = 1.0 + alpha;
            const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
            const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
            double s1 = 0.0, s2 = 0.0;
            for (auto& v : y)
            {
                const double in = v, out = b0 * in + s1;
                s1 = b1 * in - a1 * out + s2;
                s2 = b2 * in - a2 * out;
                v = out;
            }
        }
        return y;
    }

    static double level (const std::vector<float>& x, double sampleRate, double fromSeconds, double toSeconds)
    {
        const auto y = highBand (x, sampleRate);
        const auto window = (size_t) std::lround (windowSeconds * sampleRate);
        const auto hop = std::max<size_t> (1, (size_t) std::lround (hopSeconds * sampleRate));
        const auto from = (size_t) std::max (0.0, fromSeconds * sampleRate);
        const auto to = std::min (y.size(), (size_t) (toSeconds * sampleRate));

        double largest = 0.0;
        for (size_t start = from; start + window <= to; start += hop)
        {
            double energy = 0.0;
            for (size_t i = start; i < start + window; ++i)
                energy += y[i] * y[i];
            largest = std::max (largest, std::sqrt (energy / (double) window));
        }
        return largest;
    }

    // Both channels: the louder one.
    static double level (const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                         double fromSeconds, double toSeconds)
    {
        return std::max (level (left, sampleRate, fromSeconds, toSeconds), level (right, sampleRate, fromSeconds, toSeconds));
    }
};

} // namespace Tavi::Testing
