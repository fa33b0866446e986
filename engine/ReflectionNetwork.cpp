#include "engine/ReflectionNetwork.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

int ReflectionNetwork::lengthFor (int line, double sampleRate) noexcept
{
    const double samples = std::round (sampleRate * lineMilliseconds[static_cast<std::size_t> (line)] / 1000.0);
    return std::max (32, static_cast<int> (samples));
}

void ReflectionNetwork::prepare (double sampleRate)
{
    for (std::size_t i = 0; i < numLines; ++i)
    {
        lengths[i] = lengthFor (static_cast<int> (i), sampleRate);
        lines[i].assign (static_cast<std::size_t> (lengths[i]), 0.0f);
    }
    output.setLength (sampleRate);
    clear();
}

void ReflectionNetwork::render (const float* sendL, const float* sendR, const float* air, int numSamples,
                                float* outL, float* outR) noexcept
{
    int above = 0;
    for (int n = 0; n < numSamples; ++n)
        above += air[n] > airThreshold ? 1 : 0;

    if (above == numSamples && output.isAtOne())
    {
        processRun (sendL, sendR, air, numSamples, outL, outR);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        outL[n] = outR[n] = 0.0f;
        const bool on = air[n] > airThreshold;
        if (on && output.isAtZero())
            output.snap (true); // a cleared network: nothing to fade in from
        else if (output.isAtZero())
            continue;

        const float gain = output.next (on);
        const auto reflected = process (sendL[n], sendR[n], air[n]);
        outL[n] = reflected.left * gain;
        outR[n] = reflected.right * gain;
        if (output.isAtZero())
            clear();
    }
}

void ReflectionNetwork::processRun (const float* sendL, const float* sendR, const float* air, int numSamples,
                                    float* outL, float* outR) noexcept
{
    // A line's next numSamples places are at most two runs: up to its end, then from its start.
    const auto firstRun = [this, numSamples] (std::size_t i) { return std::min (numSamples, lengths[i] - indices[i]); };

    // The damped reads, the four lines' chains side by side in four lanes, in stretches where
    // no line wraps: four samples of each line loaded at once and turned into four samples of
    // the four lanes.
    using Lanes::Float4;
    alignas (16) float d[numLines][maxRun];
    const Float4 k = Float4::fill (damping);
    Float4 damp = Float4::load (dampStates.data());
    for (int n = 0; n < numSamples;)
    {
        const float* line[numLines];
        int end = numSamples;
        for (std::size_t i = 0; i < numLines; ++i)
        {
            int at = indices[i] + n;
            if (at >= lengths[i])
                at -= lengths[i];
            line[i] = lines[i].data() + (at - n);
            end = std::min (end, n + lengths[i] - at);
        }
        for (; n + 4 <= end; n += 4)
        {
            Float4 x0 = Float4::load (line[0] + n), x1 = Float4::load (line[1] + n);
            Float4 x2 = Float4::load (line[2] + n), x3 = Float4::load (line[3] + n);
            Float4::transpose (x0, x1, x2, x3);
            Float4 y0 = damp = damp + (x0 - damp) * k;
            Float4 y1 = damp = damp + (x1 - damp) * k;
            Float4 y2 = damp = damp + (x2 - damp) * k;
            Float4 y3 = damp = damp + (x3 - damp) * k;
            Float4::transpose (y0, y1, y2, y3);
            y0.store (d[0] + n);
            y1.store (d[1] + n);
            y2.store (d[2] + n);
            y3.store (d[3] + n);
        }
        for (; n < end; ++n)
        {
            damp = damp + (Float4::of (line[0][n], line[1][n], line[2][n], line[3][n]) - damp) * k;
            alignas (16) float y[numLines];
            damp.store (y);
            for (std::size_t i = 0; i < numLines; ++i)
                d[i][n] = y[i];
        }
    }
    damp.store (dampStates.data());

    // The Hadamard mix, the feedback with the sends, and the outputs.
    alignas (16) float w[numLines][maxRun];
    for (int n = 0; n < numSamples; ++n)
    {
        const float h1 = (d[0][n] + d[1][n] + d[2][n] + d[3][n]) * 0.5f;
        const float h2 = (d[0][n] - d[1][n] + d[2][n] - d[3][n]) * 0.5f;
        const float h3 = (d[0][n] + d[1][n] - d[2][n] - d[3][n]) * 0.5f;
        const float h4 = (d[0][n] - d[1][n] - d[2][n] + d[3][n]) * 0.5f;

        const float g = air[n] * 0.34f + 0.24f;
        w[0][n] = g * h1 + sendL[n];
        w[1][n] = g * h2 + sendR[n];
        w[2][n] = g * h3 + 0.7f * sendL[n] - 0.3f * sendR[n];
        w[3][n] = g * h4 + 0.7f * sendR[n] - 0.3f * sendL[n];

        outL[n] = (h1 + h3) * outputGain;
        outR[n] = (h2 + h4) * outputGain;
    }

    // The writes, into the places just read.
    for (std::size_t i = 0; i < numLines; ++i)
    {
        float* line = lines[i].data();
        const int first = firstRun (i);
        std::copy (w[i], w[i] + first, line + indices[i]);
        std::copy (w[i] + first, w[i] + numSamples, line);
        indices[i] = first < numSamples ? numSamples - first : indices[i] + first;
        if (indices[i] == lengths[i])
            indices[i] = 0;
    }
}

void ReflectionNetwork::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    indices.fill (0);
    dampStates.fill (0.0f);
    output.snap (false);
}

} // namespace Tavi
