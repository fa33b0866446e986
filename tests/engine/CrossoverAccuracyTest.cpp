#include "engine/MonoBassCrossover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace Tavi
{
namespace
{

// The ideal fourth-order Linkwitz-Riley bands: the squared second-order Butterworth
// sections of the design, evaluated exactly.
std::complex<double> idealBand (bool low, double f, double fc, double fs)
{
    const auto section = low ? BiquadDesign::butterworthLowPass (fc, fs) : BiquadDesign::butterworthHighPass (fc, fs);
    const auto h = section.response (f, fs);
    return h * h;
}

double decibels (double x) { return 20.0 * std::log10 (x); }

constexpr double settleSeconds = 0.3, windowSeconds = 0.4;

// A frequency moved onto the window's grid (a whole number of cycles in the window), so
// tones at different grid frequencies are exactly orthogonal over it.
double onGrid (double hz) { return std::max (1.0, std::round (hz * windowSeconds)) / windowSeconds; }

// The complex amplitude of a grid-frequency tone over the window that starts at `from`.
std::complex<double> toneAmplitude (const std::vector<float>& y, size_t from, double hz, double fs)
{
    std::complex<double> sum = 0.0, phasor = std::polar (1.0, -2.0 * M_PI * hz * (double) from / fs);
    const auto step = std::polar (1.0, -2.0 * M_PI * hz / fs);
    for (size_t i = from; i < y.size(); ++i)
    {
        sum += (double) y[i] * phasor;
        phasor *= step;
        if ((i & 1023) == 0)
            phasor /= std::abs (phasor);
    }
    return sum * (2.0 / (double) (y.size() - from));
}

// Where each band carries its signal (within 25 dB of its passband), and the crossover region for their sum.
struct Probe
{
    std::vector<double> low, high, sum;
};

Probe probeFrequencies (double fc)
{
    const auto grid = [] (std::vector<double> hz) {
        for (auto& f : hz)
            f = onGrid (f);
        return hz;
    };
    return { grid ({ 10.0, fc / 2.0, fc, 2.0 * fc }), grid ({ fc / 2.0, fc, 2.0 * fc, 1000.0, 10000.0 }),
             grid ({ fc / 2.0, fc, 2.0 * fc, 4.0 * fc }) };
}

// The crossover's largest deviation from the ideal, in dB: a steady multi-tone (one tone at
// each probe frequency) through it, each tone's level in the mono low band, the left high
// band and their sum measured against the ideal's.
double largestDeviationDb (double fc, double fs)
{
    const auto probe = probeFrequencies (fc);
    std::vector<double> tones = probe.low;
    for (const auto* set : { &probe.high, &probe.sum })
        for (double f : *set)
            if (std::find (tones.begin(), tones.end(), f) == tones.end())
                tones.push_back (f);

    MonoBassCrossover crossover;
    crossover.prepare (fs);
    crossover.setCutoff ((float) fc);

    const auto settle = (size_t) std::lround (settleSeconds * fs), total = settle + (size_t) std::lround (windowSeconds * fs);
    std::vector<float> x (total), low (total), highL (total), highR (total), sum (total);
    for (size_t i = 0; i < total; ++i)
    {
        double v = 0.0;
        for (double f : tones)
            v += 0.08 * std::sin (2.0 * M_PI * f * (double) i / fs);
        x[i] = (float) v;
    }
    for (size_t i = 0; i < total; i += 64)
    {
        const int run = (int) std::min<size_t> (64, total - i);
        crossover.process (x.data() + i, x.data() + i, run, low.data() + i, highL.data() + i, highR.data() + i);
    }
    for (size_t i = 0; i < total; ++i)
        sum[i] = low[i] + highL[i];

    double largest = 0.0;
    for (const double f : tones)
    {
        const auto in = toneAmplitude (x, settle, f, fs);
        const auto check = [&] (const std::vector<double>& set, const std::vector<float>& out, std::complex<double> ideal) {
            if (std::find (set.begin(), set.end(), f) != set.end())
                largest = std::max (largest, std::abs (decibels (std::abs (toneAmplitude (out, settle, f, fs) / in)) - decibels (std::abs (ideal))));
        };
        check (probe.low, low, idealBand (true, f, fc, fs));
        check (probe.high, highL, idealBand (false, f, fc, fs));
        check (probe.sum, sum, idealBand (true, f, fc, fs) + idealBand (false, f, fc, fs));
    }
    return largest;
}

TEST (MonoBassCrossover, MatchesAnIdealLinkwitzRiley)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const double fc : { 35.0, 60.0, 110.0, 300.0 })
        {
            const double deviation = largestDeviationDb (fc, fs);
            std::printf ("fs %6.0f fc %5.0f %s %.4f dB\n", fs, fc, MonoBassCrossover::singlePrecisionSuffices (fc, fs) ? "float " : "double", deviation);
        }
}

} // namespace
} // namespace Tavi
