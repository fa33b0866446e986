#include "engine/SpatialEngine.h"

#include "engine/OutputStage.h"

#include <limits>
#include <tuple>
#include <utility>

namespace Tavi
{

void SpatialEngine::prepare (double newSampleRate)
{
    sampleRate = SupportedSampleRate::nearestTo (newSampleRate);
    renderConstants = SourceRenderConstants (sampleRate);

    sourceLines.prepare (sampleRate);
    reflections.prepare (sampleRate);

    controls.prepare (sampleRate);
    ears.prepare (sampleRate);
    classicDelaysIdle = false;
    peakDecaySamples = 0;
    motion.setSampleRate (sampleRate);
    crossover.prepare (sampleRate);
    mirror.prepare (sampleRate);
    binaural.prepare (sampleRate);
    headModel.prepare (sampleRate);

    reset();
}

void SpatialEngine::reset() noexcept
{
    sourceLines.clear();
    reflections.clear();
    crossover.reset();
    mirror.reset();
    ears.reset();
    motion.reset();
    binaural.reset();
    headModel.reset();
    peakHoldL = peakHoldR = 0.0f;
}

void SpatialEngine::process (juce::AudioBuffer<float>& buffer, const EngineSettings& unchecked,
                             const Transport& transport, EngineReadout& readout) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const auto settings = finiteSettings.take (unchecked);
    controls.setTargets (settings);
    crossover.setCutoff (settings.monoBassHz);
    mirror.setDual (settings.dualMode);
    motion.beginBlock (settings, transport, numSamples);

    // The binaural model needs a set made for this rate; without one the classic model plays.
    const PreparedHrtf* hrtf = hrtfSets.current();
    if (hrtf != nullptr && hrtf->getSampleRate() != sampleRate)
        hrtf = nullptr;
    headModel.setBinaural (settings.headModel == static_cast<int> (HeadModel::binaural) && hrtf != nullptr);

    // getWritePointer marks the buffer as not silent.
    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    blockPeakL = blockPeakR = 0.0f;
    for (int start = 0; start < numSamples; start += Chunk::capacity)
    {
        const int n = std::min (Chunk::capacity, numSamples - start);
        float* r = right != nullptr ? right + start : nullptr;
        switch (mirror.layout())
        {
            case Layout::single: renderChunk<Layout::single> (left + start, r, n, hrtf); break;
            case Layout::dual:   renderChunk<Layout::dual> (left + start, r, n, hrtf); break;
            case Layout::fading: renderChunk<Layout::fading> (left + start, r, n, hrtf); break;
        }
        readout.positions.publish (chunk.x, chunk.y, n, sampleRate);
    }
    const int lastInChunk = (numSamples - 1) % Chunk::capacity;
    const FieldPosition last { chunk.x[lastInChunk], chunk.y[lastInChunk] };

    if (numSamples != peakDecaySamples) // the hold's decay over a block, worked out again when the block size changes
    {
        peakDecaySamples = numSamples;
        peakDecay = std::pow (std::exp (-1.0f / static_cast<float> (sampleRate * peakDecaySeconds)), static_cast<float> (numSamples));
    }
    const float decay = peakDecay;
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

    // The same, four samples at a time where the lanes allow.
    void sanitise (const float* in, float* out, int numSamples) noexcept
    {
        int n = 0;
#if TAVI_LANES_SSE2
        const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const __m128 limit = _mm_set1_ps (inputLimit), signBit = _mm_set1_ps (-0.0f);
        for (; n + 4 <= numSamples; n += 4)
        {
            const __m128 x = _mm_loadu_ps (in + n);
            const __m128 finite = _mm_cmple_ps (_mm_andnot_ps (signBit, x), largest);
            const __m128 limited = _mm_min_ps (_mm_max_ps (x, _mm_xor_ps (limit, signBit)), limit);
            _mm_storeu_ps (out + n, _mm_and_ps (finite, limited));
        }
#endif
        for (; n < numSamples; ++n)
            out[n] = sanitised (in[n]);
    }
}

// The samples of a chunk run through each stage in turn: controls and motion, the source
// placement, the crossover, the source lines and ears (the classic ones, the binaural path, or
// both while one model takes over from the other), the reflections, then the mix and limit.
template <SpatialEngine::Layout layout>
void SpatialEngine::renderChunk (float* left, float* right, int numSamples, const PreparedHrtf* hrtf) noexcept
{
    constexpr bool withSourceB = layout != Layout::single;
    auto& c = chunk.controls;

    sanitise (left, chunk.inL, numSamples);
    if (right != nullptr)
        sanitise (right, chunk.inR, numSamples);
    else
        std::copy (chunk.inL, chunk.inL + numSamples, chunk.inR);

    controls.fill (c, numSamples);
    motion.fill (chunk.inL, chunk.inR, c, numSamples, chunk.x, chunk.y);
    chunk.placement.place<withSourceB> (chunk.x, chunk.y, c, numSamples, renderConstants);

    // Mono bass: the lows centred, the highs on to the source lines.
    const float* hiL = chunk.inL;
    const float* hiR = chunk.inR;
    if (crossover.isOff())
    {
        std::fill (chunk.low, chunk.low + numSamples, 0.0f);
    }
    else
    {
        crossover.process (chunk.inL, chunk.inR, numSamples, chunk.low, chunk.hiL, chunk.hiR);
        hiL = chunk.hiL;
        hiR = chunk.hiR;
    }

    // Which head models render this chunk; one that starts begins from empty lines and filters.
    const auto models = headModel.beginChunk();
    const bool sourceBStarts = layout == Layout::fading && mirror.linesStartNow();
    if (models.classicStarts)
    {
        sourceLines.clear();
        ears.reset();
    }
    const int classicSamples = models.classic ? numSamples : 0;

    // The source lines and the ears.
    auto lines = sourceLines.cursor();
    if constexpr (layout == Layout::fading)
    {
        if (mirror.linesStartNow())
            ears.restartSourceB (chunk.placement);
        mirror.fill (chunk.mirrorSine, numSamples);
    }
    // The reflections' damped reads depend on nothing of this chunk: when they run as a
    // whole, they run in step with the delay ramps (two serial passes, each waiting on its
    // own chains, overlap in one loop).
    const bool reflectionsRun = reflections.takesRun (c.air, numSamples);
    if (models.classic)
    {
        if (classicDelaysIdle)
            ears.jumpDelays (chunk.placement);
        classicDelaysIdle = false;
        auto ramps = ears.startDelays<withSourceB ? 4 : 2> (chunk.placement, chunk.delays);
        if (reflectionsRun)
            reflections.dampRun (numSamples, ramps);
        else
            ramps (0, numSamples);
        ears.finishDelays (ramps);
    }
    else
    {
        classicDelaysIdle = true;
        if (reflectionsRun)
            reflections.dampRun (numSamples, [] (int, int) noexcept {});
    }

    // What source A's two lines carry: the input's mid and side in single mode, its left side
    // in dual mode, blended between the two while the mirror fades. Source B sits at (-x, -y):
    // the same ear geometry with the ears swapped, its lines 2 and 3 (one store) carry the right side.
    const auto sourceALines = [&] (int n) noexcept
    {
        const float mid = (hiL[n] + hiR[n]) * 0.5f;
        const float side = (hiL[n] - hiR[n]) * 0.5f * (1.0f - 0.45f * c.depth[n]);
        if constexpr (layout == Layout::single)
            return std::pair { mid + side, mid - side };
        else if constexpr (layout == Layout::dual)
            return std::pair { hiL[n], hiL[n] };
        const float share = chunk.mirrorSine[n] * chunk.mirrorSine[n]; // equal power: sin^2
        return std::pair { (mid + side) + (hiL[n] - (mid + side)) * share, (mid - side) + (hiL[n] - (mid - side)) * share };
    };

    if (renderConstants.eightLanes && classicSamples > 0)
    {
        const float* writes[3] { hiL, hiL, hiR };
        if constexpr (layout != Layout::dual)
        {
            for (int n = 0; n < classicSamples; ++n)
                std::tie (chunk.lineA[n], chunk.lineB[n]) = sourceALines (n);
            writes[0] = chunk.lineA;
            writes[1] = chunk.lineB;
        }
        ears.renderEightLanes<withSourceB ? 4 : 2> (lines, writes, withSourceB ? 3 : 2, chunk.placement, chunk.delays,
                                                        classicSamples, chunk.ears);
    }
    else if (classicSamples > 0)
    {
        // The ears' filter states in a local for the run, so that the compiler keeps them in
        // registers across the stores into the lines.
        auto local = ears;
        for (int n = 0; n < classicSamples; ++n)
        {
            const auto [lineA, lineB] = sourceALines (n);
            lines.write (0, lineA);
            lines.write (1, lineB);
            if constexpr (layout == Layout::single)
            {
                local.render<2> (lines, chunk.placement, chunk.delays, n).store (chunk.ears[n]);
            }
            else
            {
                lines.write (2, hiR[n]); // and line 3, which shares its store
                local.render<4> (lines, chunk.placement, chunk.delays, n).store (chunk.ears[n]);
            }
            lines.advance();
        }
        ears = local;
    }
    sourceLines.finish (lines);

    if (models.binaural)
    {
        if (models.binauralStarts)
            binaural.reset();
        auto* out = models.classic ? chunk.binauralEars : chunk.ears;
        if (hrtf != nullptr)
            binaural.render<layout> (*hrtf, hiL, hiR, chunk.x, chunk.y, c, chunk.placement, chunk.mirrorSine, sourceBStarts,
                                     numSamples, out);
        else
            std::fill (&out[0][0], &out[0][0] + 4 * numSamples, 0.0f); // the set went away while fading out
    }
    if (models.fading)
    {
        headModel.fill (chunk.classicGain, chunk.binauralGain, numSamples);
        for (int n = 0; n < numSamples; ++n)
            for (int ear = 0; ear < 4; ++ear)
                chunk.ears[n][ear] = chunk.ears[n][ear] * chunk.classicGain[n] + chunk.binauralEars[n][ear] * chunk.binauralGain[n];
    }

    // The ears' sum, and the reflection sends.
    int summed = 0;
    if constexpr (layout != Layout::fading)
    {
        // Four samples of the four ear lanes at a time, turned into four samples of each lane.
        using Lanes::Float4;
        const auto dualGain = Float4::fill (MirrorFade::dualGain);
        for (; summed + 4 <= numSamples; summed += 4)
        {
            auto e0 = Float4::load (chunk.ears[summed]), e1 = Float4::load (chunk.ears[summed + 1]);
            auto e2 = Float4::load (chunk.ears[summed + 2]), e3 = Float4::load (chunk.ears[summed + 3]);
            Float4::transpose (e0, e1, e2, e3);
            const auto wL = layout == Layout::single ? e0 : (e0 + e2) * dualGain;
            const auto wR = layout == Layout::single ? e1 : (e1 + e3) * dualGain;
            const auto send = Float4::load (chunk.placement.send + summed);
            wL.store (chunk.wL + summed);
            wR.store (chunk.wR + summed);
            (send * wL).store (chunk.sendL + summed);
            (send * wR).store (chunk.sendR + summed);
        }
    }
    for (int n = summed; n < numSamples; ++n)
    {
        const float* e = chunk.ears[n];
        if constexpr (layout == Layout::single)
        {
            chunk.wL[n] = e[0];
            chunk.wR[n] = e[1];
            chunk.sendL[n] = chunk.placement.send[n] * chunk.wL[n];
            chunk.sendR[n] = chunk.placement.send[n] * chunk.wR[n];
        }
        else if constexpr (layout == Layout::dual)
        {
            chunk.wL[n] = (e[0] + e[2]) * MirrorFade::dualGain;
            chunk.wR[n] = (e[1] + e[3]) * MirrorFade::dualGain;
            chunk.sendL[n] = chunk.placement.send[n] * chunk.wL[n];
            chunk.sendR[n] = chunk.placement.send[n] * chunk.wR[n];
        }
        else
        {
            const float s = chunk.mirrorSine[n];
            const float gainA = MirrorFade::gainA (s), gainB = MirrorFade::gainB (s);
            chunk.wL[n] = e[0] * gainA + e[2] * gainB;
            chunk.wR[n] = e[1] * gainA + e[3] * gainB;

            // The reflection send's shape moves from the single to the dual form.
            const float r = std::sqrt (chunk.x[n] * chunk.x[n] + chunk.y[n] * chunk.y[n]);
            const float singleShape = 0.72f * r + 0.28f, dualShape = 0.7f * r + 0.3f;
            const float send = (singleShape + (dualShape - singleShape) * s * s) * c.air[n];
            chunk.sendL[n] = send * chunk.wL[n];
            chunk.sendR[n] = send * chunk.wR[n];
        }
    }

    // Distance air.
    if (reflectionsRun)
        reflections.mixRun (chunk.sendL, chunk.sendR, c.air, numSamples, chunk.rL, chunk.rR);
    else
        reflections.render (chunk.sendL, chunk.sendR, c.air, numSamples, chunk.rL, chunk.rR);

    // Limit, mix, bypass: four samples at a time while the wet signal stays below the limiter's
    // knee (the same arithmetic as the scalar form), one at a time otherwise.
    using Lanes::Float4;
    const auto knee = Float4::fill (OutputStage::limiterKnee);
    auto peakL = Float4::fill (0.0f), peakR = Float4::fill (0.0f);
    int n = 0;
    for (; n + 4 <= numSamples; n += 4)
    {
        const auto low = Float4::load (chunk.low + n);
        const auto wetL = (Float4::load (chunk.wL + n) + low) + Float4::load (chunk.rL + n);
        const auto wetR = (Float4::load (chunk.wR + n) + low) + Float4::load (chunk.rR + n);
        if (Float4::anyGreater (max (abs (wetL), abs (wetR)), knee))
            break;
        const auto mix = Float4::load (c.mix + n), bypass = Float4::load (c.bypassGain + n);
        const auto dryL = Float4::load (chunk.inL + n), dryR = Float4::load (chunk.inR + n);
        const auto outL = OutputStage::mixAndBypass (dryL, wetL, mix, bypass);
        const auto outR = OutputStage::mixAndBypass (dryR, wetR, mix, bypass);
        outL.store (left + n);
        if (right != nullptr)
            outR.store (right + n);
        peakL = max (peakL, abs (outL));
        peakR = max (peakR, abs (outR));
    }
    blockPeakL = std::max (blockPeakL, peakL.largestLane());
    blockPeakR = std::max (blockPeakR, peakR.largestLane());

    for (; n < numSamples; ++n)
    {
        const float wetL = chunk.wL[n] + chunk.low[n] + chunk.rL[n];
        const float wetR = chunk.wR[n] + chunk.low[n] + chunk.rR[n];
        const float outL = OutputStage::render (chunk.inL[n], wetL, c.mix[n], c.bypassGain[n]);
        const float outR = OutputStage::render (chunk.inR[n], wetR, c.mix[n], c.bypassGain[n]);
        left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        blockPeakL = std::max (blockPeakL, std::abs (outL));
        blockPeakR = std::max (blockPeakR, std::abs (outR));
    }
}

} // namespace Tavi
