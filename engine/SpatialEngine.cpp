#include "engine/SpatialEngine.h"

#include "engine/OutputStage.h"

#include <limits>

namespace Tavi
{

void SpatialEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > minimumSampleRate ? newSampleRate : fallbackSampleRate;
    renderConstants = SourceRenderConstants (sampleRate);

    sourceLines.prepare (sampleRate);
    reflections.prepare (sampleRate);

    controls.prepare (sampleRate);
    ears.prepare (sampleRate);
    motion.setSampleRate (sampleRate);

    reset();
}

void SpatialEngine::reset() noexcept
{
    sourceLines.clear();
    reflections.clear();
    crossover.reset();
    ears.reset();
    motion.reset();
    peakHoldL = peakHoldR = 0.0f;
}

void SpatialEngine::process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                             double bpm, bool isPlaying, double ppqPosition, EngineReadout& readout) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (! (bpm >= 20.0 && bpm <= 300.0))
        bpm = 120.0;

    controls.setTargets (settings);
    const bool crossoverOn = crossover.update (settings.monoBassHz, sampleRate);
    motion.beginBlock (settings, { bpm, isPlaying, ppqPosition });
    const float peakDecay = std::exp (-1.0f / static_cast<float> (sampleRate * peakDecaySeconds));

    // getWritePointer marks the buffer as not silent.
    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    blockPeakL = blockPeakR = 0.0f;
    FieldPosition last;
    auto& path = readout.positions;
    if (settings.dualMode)
        last = crossoverOn ? renderSamples<true, true> (left, right, numSamples, path)
                           : renderSamples<true, false> (left, right, numSamples, path);
    else
        last = crossoverOn ? renderSamples<false, true> (left, right, numSamples, path)
                           : renderSamples<false, false> (left, right, numSamples, path);

    const float decay = std::pow (peakDecay, static_cast<float> (numSamples));
    peakHoldL = std::max (peakHoldL * decay, blockPeakL);
    peakHoldR = std::max (peakHoldR * decay, blockPeakR);

    EngineReadout::store (readout.sourceX, last.x);
    EngineReadout::store (readout.sourceY, last.y);
    EngineReadout::store (readout.mirrorX, -last.x);
    EngineReadout::store (readout.mirrorY, -last.y);
    EngineReadout::store (readout.inputLevel, juce::jlimit (0.0f, 1.0f, motion.getInputEnvelope() * 2.4f));
    EngineReadout::store (readout.peakLeft, juce::jlimit (0.0f, 1.0f, peakHoldL));
    EngineReadout::store (readout.peakRight, juce::jlimit (0.0f, 1.0f, peakHoldR));
}

namespace
{
    // Non-finite input would poison every filter and delay line for good; it is rendered as
    // silence. Finite input is held below a bound far beyond any audio, where no sum or gain
    // inside the engine can overflow (a few full-scale floats would).
    constexpr float inputLimit = 1.0e30f;

    inline float sanitised (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max() ? juce::jlimit (-inputLimit, inputLimit, x) : 0.0f;
    }
}

template <bool dualMode, bool crossoverOn>
FieldPosition SpatialEngine::renderSamples (float* left, float* right, int numSamples, PositionRing& path) noexcept
{
    for (int start = 0; start < numSamples; start += Chunk::capacity)
    {
        const int n = std::min (Chunk::capacity, numSamples - start);
        renderChunk<dualMode, crossoverOn> (left + start, right != nullptr ? right + start : nullptr, n);
        path.publish (chunk.x, chunk.y, n, sampleRate);
    }

    return { chunk.x[(numSamples - 1) % Chunk::capacity], chunk.y[(numSamples - 1) % Chunk::capacity] };
}

// The samples of a chunk run through each stage in turn: controls and motion, the source
// placement, the crossover and ears, the reflections, then the mix and limit.
template <bool dualMode, bool crossoverOn>
void SpatialEngine::renderChunk (float* left, float* right, int numSamples) noexcept
{
    constexpr float airThreshold = 0.001f;
    auto& c = chunk.controls;

    for (int n = 0; n < numSamples; ++n)
        chunk.inL[n] = sanitised (left[n]);
    for (int n = 0; n < numSamples; ++n)
        chunk.inR[n] = right != nullptr ? sanitised (right[n]) : chunk.inL[n];

    controls.fill (c, numSamples);
    motion.fill (chunk.inL, chunk.inR, c, numSamples, chunk.x, chunk.y);
    chunk.placement.place<dualMode> (chunk.x, chunk.y, c, numSamples, renderConstants);

    // Mono bass, the source lines and the ears. Their states are copied into locals for the
    // run, so the compiler keeps them in registers across the stores into the lines.
    auto lines = sourceLines.cursor();
    auto split = crossover;
    auto earStage = ears;
    for (int n = 0; n < numSamples; ++n)
    {
        const float inL = chunk.inL[n], inR = chunk.inR[n];
        float low = 0.0f, hiL = inL, hiR = inR;
        if constexpr (crossoverOn)
        {
            const auto bands = split.process (inL, inR);
            low = bands.low;
            hiL = bands.highL;
            hiR = bands.highR;
        }
        chunk.low[n] = low;

        // Source B sits at (-x, -y): the same ear geometry with the ears swapped.
        if constexpr (dualMode)
        {
            lines.write (0, hiL);
            lines.write (1, hiL);
            lines.write (2, hiR);
            lines.write (3, hiR);
            earStage.render<4> (lines, chunk.placement, n).store (chunk.ears[n]);
        }
        else
        {
            const float mid = (hiL + hiR) * 0.5f;
            const float side = (hiL - hiR) * 0.5f * (1.0f - 0.45f * c.depth[n]);
            lines.write (0, mid + side);
            lines.write (1, mid - side);
            earStage.render<2> (lines, chunk.placement, n).store (chunk.ears[n]);
        }
        lines.advance();
    }
    sourceLines.finish (lines);
    crossover = split;
    ears = earStage;

    for (int n = 0; n < numSamples; ++n)
    {
        const float* e = chunk.ears[n];
        chunk.wL[n] = dualMode ? (e[0] + e[2]) * 0.72f : e[0];
        chunk.wR[n] = dualMode ? (e[1] + e[3]) * 0.72f : e[1];
        chunk.sendL[n] = chunk.placement.send[n] * chunk.wL[n];
        chunk.sendR[n] = chunk.placement.send[n] * chunk.wR[n];
    }

    // Distance air, only while the air amount is above its threshold.
    int airOn = 0;
    for (int n = 0; n < numSamples; ++n)
        airOn += c.air[n] > airThreshold ? 1 : 0;

    if (airOn == numSamples)
    {
        reflections.processRun (chunk.sendL, chunk.sendR, c.air, numSamples, chunk.rL, chunk.rR);
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            chunk.rL[n] = chunk.rR[n] = 0.0f;
            if (c.air[n] > airThreshold)
            {
                const auto reflected = reflections.process (chunk.sendL[n], chunk.sendR[n], c.air[n]);
                chunk.rL[n] = reflected.left;
                chunk.rR[n] = reflected.right;
            }
        }
    }

    // Mix, bypass, limit.
    for (int n = 0; n < numSamples; ++n)
    {
        const float wetL = chunk.wL[n] + chunk.low[n] + chunk.rL[n];
        const float wetR = chunk.wR[n] + chunk.low[n] + chunk.rR[n];
        chunk.outL[n] = OutputStage::mixAndBypass (chunk.inL[n], wetL, c.mix[n], c.bypassGain[n]);
        chunk.outR[n] = OutputStage::mixAndBypass (chunk.inR[n], wetR, c.mix[n], c.bypassGain[n]);
    }

    for (int n = 0; n < numSamples; ++n)
    {
        const float outL = OutputStage::softLimit (chunk.outL[n]);
        const float outR = OutputStage::softLimit (chunk.outR[n]);
        left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        blockPeakL = std::max (blockPeakL, std::abs (outL));
        blockPeakR = std::max (blockPeakR, std::abs (outR));
    }
}

} // namespace Tavi
