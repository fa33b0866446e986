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

        const float h1 = (d[0] + d[1] + d[2] + d[3]) * 0.5f;
        const float h2 = (d[0] - d[1] + d[2] - d[3]) * 0.5f;
        const float h3 = (d[0] + d[1] - d[2] - d[3]) * 0.5f;
        const float h4 = (d[0] - d[1] - d[2] + d[3]) * 0.5f;

        const float g = air * 0.34f + 0.24f;
        lines[0][static_cast<std::size_t> (indices[0])] = g * h1 + sendL;
        lines[1][static_cast<std::size_t> (indices[1])] = g * h2 + sendR;
        lines[2][static_cast<std::size_t> (indices[2])] = g * h3 + 0.7f * sendL - 0.3f * sendR;
        lines[3][static_cast<std::size_t> (indices[3])] = g * h4 + 0.7f * sendR - 0.3f * sendL;

        for (std::size_t i = 0; i < numLines; ++i)
            if (++indices[i] == lengths[i])
                indices[i] = 0;

        return { (h1 + h3) * outputGain, (h2 + h4) * outputGain };
    }

    // numSamples samples of the network at once, with per-sample sends and air amounts;
    // the same arithmetic as numSamples calls of process(). Every line is longer than
    // maxRun samples, so a run reads only what was written before it.
    static constexpr int maxRun = 64;
    void processRun (const float* sendL, const float* sendR, const float* air, int numSamples,
                     float* outL, float* outR) noexcept;

private:
    std::array<std::vector<float>, numLines> lines;
    FadeRamp output;
    std::array<int, numLines> lengths {}, indices {};
    std::array<float, numLines> dampStates {};
};

} // namespace Tavi
