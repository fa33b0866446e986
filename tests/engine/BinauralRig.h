#pragma once

#include "engine/binaural/BinauralRenderer.h"
#include "hrtf/HrtfSetLoader.h"

#include <mysofa.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace Tavi::BinauralTesting
{

// The KEMAR measurements straight from libmysofa, as the reference the renderer is held to.
struct KemarReference
{
    KemarReference() : hrtf (mysofa_load (TAVI_KEMAR_SOFA, &error)) {}
    ~KemarReference() { mysofa_free (hrtf); }

    // The measured pair at elevation 0 for an azimuth in degrees clockwise from the front
    // (SOFA counts counter-clockwise; receiver 0 is the left ear, at +y).
    struct Pair
    {
        std::vector<float> left, right;
    };

    Pair at (double clockwiseAzimuth) const
    {
        const double sofaAzimuth = std::fmod (360.0 - clockwiseAzimuth, 360.0);
        for (unsigned m = 0; m < hrtf->M; ++m)
        {
            const float* p = hrtf->SourcePosition.values + 3 * m;
            if (std::abs (p[1]) < 0.01f && std::abs (p[0] - sofaAzimuth) < 0.01)
            {
                const float* ir = hrtf->DataIR.values + static_cast<size_t> (m) * 2 * hrtf->N;
                return { { ir, ir + hrtf->N }, { ir + hrtf->N, ir + 2 * hrtf->N } };
            }
        }
        return {};
    }

    double sampleRate() const { return hrtf->DataSamplingRate.values[0]; }

    int error = 0;
    MYSOFA_HRTF* hrtf = nullptr;
};

// Where a response first reaches a tenth of its peak magnitude, linearly interpolated.
inline double onset (const std::vector<float>& h)
{
    float peak = 0.0f;
    for (const float v : h)
        peak = std::max (peak, std::abs (v));
    for (size_t n = 1; n < h.size(); ++n)
        if (std::abs (h[n]) >= 0.1f * peak)
            return static_cast<double> (n - 1) + (0.1 * peak - std::abs (h[n - 1])) / (std::abs (h[n]) - std::abs (h[n - 1]));
    return 0.0;
}

inline std::complex<double> spectrum (const std::vector<float>& h, double hz, double sampleRate)
{
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double> (h[n]) * std::polar (1.0, -2.0 * M_PI * hz * static_cast<double> (n) / sampleRate);
    return sum;
}

// Energy in the octave band around centreHz, on a 1/64-octave grid.
inline double octaveBandEnergy (const std::vector<float>& h, double centreHz, double sampleRate)
{
    double sum = 0.0;
    for (int i = -32; i < 32; ++i)
        sum += std::norm (spectrum (h, centreHz * std::pow (2.0, (i + 0.5) / 64.0), sampleRate));
    return sum;
}

// Seconds by which the left ear lags the right at one frequency (from their phase difference).
inline double phaseDelay (const std::vector<float>& left, const std::vector<float>& right, double hz, double sampleRate)
{
    return -std::arg (spectrum (left, hz, sampleRate) * std::conj (spectrum (right, hz, sampleRate))) / (2.0 * M_PI * hz);
}

inline const HrtfSet& builtInSet()
{
    static const HrtfSet set = HrtfSetLoader::builtIn();
    return set;
}

struct Position
{
    float x, y;
};

inline Position towards (double clockwiseDegrees, double radius = 1.0)
{
    const double a = clockwiseDegrees * M_PI / 180.0;
    return { static_cast<float> (radius * std::sin (a)), static_cast<float> (radius * std::cos (a)) };
}

// One renderer with a prepared set.
struct BinauralRig
{
    explicit BinauralRig (double rate, const HrtfSet& set = builtInSet())
        : sampleRate (rate), prepared (PreparedHrtf::make (set, rate))
    {
        renderer.prepare (rate);
    }

    struct Output
    {
        std::vector<float> left, right;
        std::vector<float> delayLeft, delayRight; // the ears' interaural delays, in samples
    };

    // Renders `input` with the source at positions[n] (one per sample), in blocks.
    Output render (const std::vector<float>& input, const std::vector<Position>& positions, float depth = 1.0f, int blockSize = 512)
    {
        const size_t total = input.size();
        Output out { std::vector<float> (total), std::vector<float> (total), std::vector<float> (total), std::vector<float> (total) };
        std::vector<float> xs (total), ys (total), depths (total, depth);
        for (size_t i = 0; i < total; ++i)
        {
            xs[i] = positions[std::min (i, positions.size() - 1)].x;
            ys[i] = positions[std::min (i, positions.size() - 1)].y;
        }
        for (size_t start = 0; start < total; start += static_cast<size_t> (blockSize))
        {
            const int n = static_cast<int> (std::min (static_cast<size_t> (blockSize), total - start));
            renderer.process (*prepared, input.data() + start, xs.data() + start, ys.data() + start,
                              depths.data() + start, out.left.data() + start, out.right.data() + start,
                              out.delayLeft.data() + start, out.delayRight.data() + start, n);
        }
        return out;
    }

    Output impulseAt (Position p, float depth = 1.0f, int length = 512)
    {
        std::vector<float> input (static_cast<size_t> (length));
        input[0] = 1.0f;
        renderer.reset();
        return render (input, { p }, depth);
    }

    double sampleRate;
    std::unique_ptr<PreparedHrtf> prepared;
    BinauralRenderer renderer;
};

} // namespace Tavi::BinauralTesting
