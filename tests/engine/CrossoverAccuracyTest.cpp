#include "engine/MonoBassCrossover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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

TEST (MonoBassCrossover, MatchesAnIdealLinkwitzRileyWithin002Db)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const double fc : { 35.0, 47.0, 60.0, 82.0, 110.0, 150.0, 200.0, 300.0 })
            EXPECT_LE (largestDeviationDb (fc, fs), 0.02) << fc << " Hz at " << fs << " Hz";
}

TEST (MonoBassCrossover, AMovingCutoffLandsOnTheDesignOfItsTarget)
{
    // A glide runs in double precision and settles into the precision of its target's design.
    for (const double fs : { 48000.0, 192000.0 })
    {
        MonoBassCrossover crossover;
        crossover.prepare (fs);
        crossover.setCutoff (60.0f);
        std::vector<float> in (64, 0.1f), low (64), highL (64), highR (64);
        crossover.setCutoff (250.0f);
        crossover.process (in.data(), in.data(), 64, low.data(), highL.data(), highR.data());
        EXPECT_TRUE (crossover.runsInDoublePrecision()) << fs;
        EXPECT_GT (crossover.getDesignedCutoff(), 60.0f);
        EXPECT_LT (crossover.getDesignedCutoff(), 250.0f);
        for (int run = 0; run < (int) (fs * 0.05) / 64; ++run)
            crossover.process (in.data(), in.data(), 64, low.data(), highL.data(), highR.data());
        EXPECT_EQ (crossover.getDesignedCutoff(), 250.0f) << fs;
        EXPECT_EQ (crossover.runsInDoublePrecision(), ! MonoBassCrossover::singlePrecisionSuffices (250.0, fs)) << fs;
    }
    EXPECT_TRUE (MonoBassCrossover::singlePrecisionSuffices (250.0, 48000.0));
    EXPECT_FALSE (MonoBassCrossover::singlePrecisionSuffices (35.0, 48000.0)) << "its rounding strays too far";
    EXPECT_FALSE (MonoBassCrossover::singlePrecisionSuffices (250.0, 96000.0)) << "above 48 kHz";
}

} // namespace
} // namespace Tavi
