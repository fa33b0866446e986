#pragma once

#include "engine/FadeRamp.h"
#include "engine/Lanes.h"

#include <algorithm>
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

    // Whether render() of these air amounts takes the run (the air above its threshold
    // throughout, the output at full level).
    bool takesRun (const float* air, int numSamples) const noexcept;

    // processRun in two halves: the damped reads of the lines (they read only what earlier
    // runs wrote), calling alongside (start, count) after each stretch of samples it has read,
    // so that another serial pass runs in step with its chains; then the mix. The run is
    // inlined into its caller, so that alongside, a local there, keeps its state in registers
    // across the stores.
    template <typename Alongside>
    [[gnu::always_inline]] void dampRun (int numSamples, Alongside&& alongside) noexcept;
    void mixRun (const float* sendL, const float* sendR, const float* air, int numSamples, float* outL, float* outR) noexcept;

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

    // The places of samples n ... end - 1 of a stretch in which no line wraps: place[i][n] is
    // line i's place of sample n; returns end.
    int stretchAt (int n, int numSamples, float* (&place)[numLines]) noexcept
    {
        int end = numSamples;
        for (std::size_t i = 0; i < numLines; ++i)
        {
            int at = indices[i] + n;
            if (at >= lengths[i])
                at -= lengths[i];
            place[i] = lines[i].data() + (at - n);
            end = std::min (end, n + lengths[i] - at);
        }
        return end;
    }

    std::array<std::vector<float>, numLines> lines;
    FadeRamp output;
    std::array<int, numLines> lengths {}, indices {};
    std::array<float, numLines> dampStates {};
    alignas (16) float damped[numLines][maxRun] {};
};

template <typename Alongside>
inline void ReflectionNetwork::dampRun (int numSamples, Alongside&& alongside) noexcept
{
    using Lanes::Float4;

    // The four lines' chains side by side in four lanes: four samples of each line loaded at
    // once and turned into four samples of the four lanes.
    const Float4 k = Float4::fill (damping);
    Float4 damp = Float4::load (dampStates.data());
    auto& d = damped;
    for (int n = 0; n < numSamples;)
    {
        float* line[numLines];
        const int end = stretchAt (n, numSamples, line);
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
            alongside (n, 4);
        }
        for (; n < end; ++n)
        {
            damp = damp + (Float4::of (line[0][n], line[1][n], line[2][n], line[3][n]) - damp) * k;
            alignas (16) float y[numLines];
            damp.store (y);
            for (std::size_t i = 0; i < numLines; ++i)
                d[i][n] = y[i];
            alongside (n, 1);
        }
    }
    damp.store (dampStates.data());
}

} // namespace Tavi
