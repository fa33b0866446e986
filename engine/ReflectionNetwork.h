#pragma once

#include "engine/FadeRamp.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Tavi
{

// "Distance Air": four damped delay lines mixed through a Hadamard matrix, fed by the
// rendered signal and returning diffuse reflections.
//
// The network runs while the air amount is above its threshold. When the air drops to it,
// the network runs on while its output fades out over 20 ms, then stops and is cleared, so
// it starts again from silence (and its output at full level) once the air rises again.
class ReflectionNetwork
{
public:
    static constexpr int numLines = 4;
    static constexpr float airThreshold = 0.001f;
    static constexpr std::array<double, numLines> lineMilliseconds { 9.7, 15.3, 23.1, 32.9 };
    static constexpr float damping = 0.34f;
    static constexpr float outputGain = 0.42f;

    // Length of line i in samples at a sample rate.
    static int lengthFor (int line, double sampleRate) noexcept;

    // Re-sizes and clears every line. Not real-time safe.
    void prepare (double sampleRate);
    void clear() noexcept;

    // The reflections of numSamples samples (at most maxRun) with their sends and air amounts.
    void render (const float* sendL, const float* sendR, const float* air, int numSamples, float* outL, float* outR) noexcept;

    int getLength (int line) const noexcept { return static_cast<int> (lines[static_cast<std::size_t> (line)].size()); }

    struct Output
    {
        float left, right;
    };

    // One sample of the network with the sends and the smoothed air amount.
    Output process (float sendL, float sendR, float air) noexcept
    {
        float d[numLines];
        for (std::size_t i = 0; i < numLines; ++i)
        {
            const float v = lines[i][static_cast<std::size_t> (indices[i])];
            dampStates[i] += (v - dampStates[i]) * damping;
            d[i] = dampStates[i];
        }

        const auto m = mix (d[0], d[1], d[2], d[3], air, sendL, sendR, [] (float x) { return x; });
        for (std::size_t i = 0; i < numLines; ++i)
        {
            lines[i][static_cast<std::size_t> (indices[i])] = m.w[i];
            if (++indices[i] == lengths[i])
                indices[i] = 0;
        }
        return { m.left, m.right };
    }

    // numSamples samples of the network at once, with per-sample sends and air amounts;
    // the same arithmetic as numSamples calls of process(). Every line is longer than
    // maxRun samples, so a run reads only what was written before it.
    static constexpr int maxRun = 64;
    void processRun (const float* sendL, const float* sendR, const float* air, int numSamples,
                     float* outL, float* outR) noexcept;

private:
    template <typename V>
    struct Mix
    {
        V w[numLines]; // into the lines
        V left, right;
    };

    // The Hadamard mix of the damped reads, the feedback with the sends and the outputs, for one
    // sample (V float) or four (V a Float4; fill makes a V of a constant).
    template <typename V, typename Fill>
    static Mix<V> mix (V d0, V d1, V d2, V d3, V air, V sendL, V sendR, Fill fill) noexcept
    {
        const V half = fill (0.5f);
        const V h1 = (((d0 + d1) + d2) + d3) * half;
        const V h2 = (((d0 - d1) + d2) - d3) * half;
        const V h3 = (((d0 + d1) - d2) - d3) * half;
        const V h4 = (((d0 - d1) - d2) + d3) * half;
        const V g = air * fill (0.34f) + fill (0.24f);
        return { { g * h1 + sendL, g * h2 + sendR, (g * h3 + fill (0.7f) * sendL) - fill (0.3f) * sendR,
                   (g * h4 + fill (0.7f) * sendR) - fill (0.3f) * sendL },
                 (h1 + h3) * fill (outputGain), (h2 + h4) * fill (outputGain) };
    }

    std::array<std::vector<float>, numLines> lines;
    FadeRamp output;
    std::array<int, numLines> lengths {}, indices {};
    std::array<float, numLines> dampStates {};
};

} // namespace Tavi
