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
    if (settings.dualMode)
        last = crossoverOn ? renderSamples<true, true> (left, right, numSamples)
                           : renderSamples<true, false> (left, right, numSamples);
    else
        last = crossoverOn ? renderSamples<false, true> (left, right, numSamples)
                           : renderSamples<false, false> (left, right, numSamples);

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
    // Non-finite input would poison every filter and delay line for good; it is rendered as silence.
    inline float finiteOrZero (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
    }
}

template <bool dualMode, bool crossoverOn>
FieldPosition SpatialEngine::renderSamples (float* left, float* right, int numSamples) noexcept
{
    constexpr float airThreshold = 0.001f;
    FieldPosition p;

    for (int n = 0; n < numSamples; ++n)
    {
        const float inL = finiteOrZero (left[n]);
        const float inR = right != nullptr ? finiteOrZero (right[n]) : inL;

        const auto c = controls.next();
        p = motion.next (inL, inR, c);

        // Mono bass.
        float low = 0.0f, hiL = inL, hiR = inR;
        if constexpr (crossoverOn)
        {
            const auto split = crossover.process (inL, inR);
            low = split.low;
            hiL = split.highL;
            hiR = split.highR;
        }

        // Source rendering. Source B sits at (-x, -y): the same ear geometry with the ears swapped.
        const float r = std::sqrt (p.x * p.x + p.y * p.y);
        const auto colourA = SourceColour::at (p.y, r, c.depth);
        const auto poles = PositionPoles::shadowAndDistance (std::abs (p.x) * c.depth, colourA.X, renderConstants);
        const auto geometry = EarGeometry::at (p.x, r, c.depth, c.doppler, static_cast<float> (poles.first()), renderConstants);

        const EarRenderer::Tone toneA { static_cast<float> (poles.second()), colourA.level };
        float earOut[EarRenderer::maxEars];
        float wL, wR, send;
        if constexpr (dualMode)
        {
            sourceLines.write (0, hiL);
            sourceLines.write (1, hiL);
            sourceLines.write (2, hiR);
            sourceLines.write (3, hiR);
            const auto colourB = SourceColour::at (-p.y, r, c.depth);
            const EarRenderer::Tone toneB { PositionPoles::distance (colourB.X, renderConstants), colourB.level };
            ears.render<4> (sourceLines, geometry, toneA, geometry.mirrored(), toneB, earOut);
            wL = (earOut[0] + earOut[2]) * 0.72f;
            wR = (earOut[1] + earOut[3]) * 0.72f;
            send = (0.7f * r + 0.3f) * c.air;
        }
        else
        {
            const float mid = (hiL + hiR) * 0.5f;
            const float side = (hiL - hiR) * 0.5f * (1.0f - 0.45f * c.depth);
            sourceLines.write (0, mid + side);
            sourceLines.write (1, mid - side);
            ears.render<2> (sourceLines, geometry, toneA, geometry, toneA, earOut);
            wL = earOut[0];
            wR = earOut[1];
            send = (0.72f * r + 0.28f) * c.air;
        }
        sourceLines.advance();

        // Distance air.
        float rL = 0.0f, rR = 0.0f;
        if (c.air > airThreshold)
        {
            const auto reflected = reflections.process (send * wL, send * wR, c.air);
            rL = reflected.left;
            rR = reflected.right;
        }

        // Mix, bypass, limit.
        const float wetL = wL + low + rL;
        const float wetR = wR + low + rR;
        const float outL = OutputStage::softLimit (OutputStage::mixAndBypass (inL, wetL, c.mix, c.bypassGain));
        const float outR = OutputStage::softLimit (OutputStage::mixAndBypass (inR, wetR, c.mix, c.bypassGain));

        left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        blockPeakL = std::max (blockPeakL, std::abs (outL));
        blockPeakR = std::max (blockPeakR, std::abs (outR));
    }

    return p;
}

} // namespace Tavi
