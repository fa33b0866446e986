/*
 * Renders reflections from delay lines that feed back into each other through a damped mix, faded
 * in and out as the air amount crosses a threshold. A block whose fade is complete and whose air
 * stays above the threshold goes through a damping pass and then a vectorised mix; any other block
 * goes sample by sample with the fade gain. Both paths share the lines, their indices and the
 * damping states, so blocks can switch between them. prepare() sizes the lines and must come
 * before render().
 */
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
    // Also zeroes the indices, which could otherwise lie beyond a line that has just become
    // shorter.
    clear();
}

void ReflectionNetwork::render (const float* sendL, const float* sendR, const float* air, int numSamples,
                                float* outL, float* outR) noexcept
{
    if (takesRun (air, numSamples))
    {
        processRun (sendL, sendR, air, numSamples, outL, outR);
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        // Silence is written first for the samples skipped below. The sends are read only
        // afterwards, so the outputs must not share their buffers.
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
        // Once faded out, the old tail is erased, so that the next start can snap to full gain
        // without replaying it.
        if (output.isAtZero())
            clear();
    }
}

bool ReflectionNetwork::takesRun (const float* air, int numSamples) const noexcept
{
    // The run applies no fade gain, so it is right only at full gain.
    if (! output.isAtOne())
        return false;
    using Lanes::Float4;
    int n = 0;
    auto lowest = Float4::fill (1.0f);
    for (; n + 4 <= numSamples; n += 4)
        lowest = min (lowest, Float4::load (air + n));
    bool above = Float4::allGreater (lowest, Float4::fill (airThreshold));
    for (; n < numSamples; ++n)
        above = above && air[n] > airThreshold;
    return above;
}

void ReflectionNetwork::processRun (const float* sendL, const float* sendR, const float* air, int numSamples,
                                    float* outL, float* outR) noexcept
{
    // Damping goes first: mixRun() reads damped and overwrites the line contents with new
    // feedback.
    dampRun (numSamples, [] (int, int) noexcept {});
    mixRun (sendL, sendR, air, numSamples, outL, outR);
}

void ReflectionNetwork::mixRun (const float* sendL, const float* sendR, const float* air, int numSamples,
                                float* outL, float* outR) noexcept
{
    using Lanes::Float4;
    const auto& d = damped;

    // The mix, its feedback written into the places just read: four samples at a time within
    // a stretch, the arithmetic of process().
    const auto fill4 = [] (float x) { return Float4::fill (x); };
    const auto fill1 = [] (float x) { return x; };
    for (int n = 0; n < numSamples;)
    {
        float* line[numLines];
        // The pointers are set up to be indexed by n, the position in the run, not by a position
        // in the line.
        const int end = stretchAt (n, numSamples, line);
        for (; n + 4 <= end; n += 4)
        {
            const auto r = mix (Float4::load (d[0] + n), Float4::load (d[1] + n), Float4::load (d[2] + n), Float4::load (d[3] + n),
                                Float4::load (air + n), Float4::load (sendL + n), Float4::load (sendR + n), fill4);
            for (std::size_t i = 0; i < numLines; ++i)
                r.w[i].store (line[i] + n);
            r.left.store (outL + n);
            r.right.store (outR + n);
        }
        // Finishes the one to three samples left before the stretch ends, with the scalar form of
        // the same mix.
        for (; n < end; ++n)
        {
            const auto r = mix (d[0][n], d[1][n], d[2][n], d[3][n], air[n], sendL[n], sendR[n], fill1);
            for (std::size_t i = 0; i < numLines; ++i)
                line[i][n] = r.w[i];
            outL[n] = r.left;
            outR[n] = r.right;
        }
    }

    for (std::size_t i = 0; i < numLines; ++i)
    {
        // One subtraction wraps an index only if numSamples is no more than the line's length:
        // index 900 of 1000 plus 200 gives 1100, then 100.
        indices[i] += numSamples;
        if (indices[i] >= lengths[i])
            indices[i] -= lengths[i];
    }
}

void ReflectionNetwork::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    indices.fill (0);
    dampStates.fill (0.0f);
    // Leaves the fade at zero, the state in which render() skips samples until the air rises above
    // the threshold.
    output.snap (false);
}

} // namespace Tavi
