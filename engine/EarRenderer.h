#pragma once

#include "engine/EarKernel.h"
#include "engine/LinearRamps.h"
#include "engine/SourceDelayLines.h"
#include "engine/SourcePlacement.h"

namespace Tavi
{

// The ears of the rendered sources, one per source delay line (0, 1: source A left and
// right; 2, 3: source B): delay smoothers, head-shadow and distance low-pass states. The
// ear filters run as four lanes; with only source A in use, lanes 2 and 3 keep their state.
class EarRenderer
{
public:
    static constexpr int maxEars = SourceDelayLines::numLines;
    static constexpr float outputGain = 1.18f; // of every ear signal

    void prepare (double sampleRate) noexcept
    {
        itdRamps.reset (sampleRate, SourceRenderConstants::itdRampSeconds);
        distanceRamps.reset (sampleRate, SourceRenderConstants::distanceRampSeconds);
    }

    void reset() noexcept
    {
        shadow = dist = Lanes::Float4::fill (0.0f);
    }

    // Source B's ears start afresh at the geometry of the placement's first sample: their
    // delays there at once, their filters empty (their lines have just started to fill).
    void restartSourceB (const PlacementBlock& placement) noexcept
    {
        using Lanes::Float4;
        itdRamps.jumpUpperLanes (Float4::load (placement.itd[0]));
        distanceRamps.jumpUpperLanes (Float4::fill (placement.distance[0]));
        shadow = Float4::lowHalfOf (shadow, Float4::fill (0.0f));
        dist = Float4::lowHalfOf (dist, Float4::fill (0.0f));
    }

    // The delays jump to the geometry of the placement's first sample (after chunks whose
    // delays were not ramped).
    void jumpDelays (const PlacementBlock& placement) noexcept
    {
        using Lanes::Float4;
        itdRamps.jumpTo (Float4::load (placement.itd[0]));
        distanceRamps.jumpTo (Float4::fill (placement.distance[0]));
    }

    // The read delays of a run of samples (interaural and distance ramps) into delays[n], one
    // lane per ear: a pass of its own, so the per-sample reads keep their values in registers.
    // The ramps' states copied into a DelayRamps, a local of the caller: run (start, count)
    // ramps the samples start ... start + count - 1 in turn, and finishDelays takes the states back.
    template <int numEars>
    struct DelayRamps
    {
        const LinearRamps4* itdRamps;
        const LinearRamps4* distanceRamps;
        LinearRamps4::State itd, distance;
        const PlacementBlock* placement;
        float (*delays)[4];

        void operator() (int start, int count) noexcept
        {
            using Lanes::Float4;
            static_assert (numEars == 2 || numEars == maxEars);
            for (int n = start; n < start + count; ++n)
            {
                const auto itdDelay = itdRamps->template next<numEars> (itd, Float4::load (placement->itd[n]));
                const auto distanceDelay = distanceRamps->template next<numEars> (distance, Float4::fill (placement->distance[n]));
                ((itdDelay + Float4::fill (SourceRenderConstants::readOffset)) + distanceDelay).store (delays[n]);
            }
        }
    };

    template <int numEars>
    DelayRamps<numEars> startDelays (const PlacementBlock& placement, float (*delays)[4]) const noexcept
    {
        return { &itdRamps, &distanceRamps, itdRamps.state, distanceRamps.state, &placement, delays };
    }

    template <int numEars>
    void finishDelays (const DelayRamps<numEars>& ramps) noexcept
    {
        itdRamps.state = ramps.itd;
        distanceRamps.state = ramps.distance;
    }

    template <int numEars>
    void rampDelays (const PlacementBlock& placement, int numSamples, float (*delays)[4]) noexcept
    {
        auto ramps = startDelays<numEars> (placement, delays);
        ramps (0, numSamples);
        finishDelays (ramps);
    }

    // One sample of source A (ears 0, 1) and, when numEars is 4, source B (ears 2, 3), from
    // the ears' lanes of a PlacementBlock and the delays of rampDelays; returns the four ear signals.
    template <int numEars>
    Lanes::Float4 render (const SourceDelayLines::Cursor& lines, const PlacementBlock& placement, const float (*delays)[4], int n) noexcept
    {
        using Lanes::Float4;
        static_assert (numEars == 2 || numEars == maxEars);
        const auto y = hermite (lines.laneTaps<numEars> (Float4::load (delays[n])));

        // Head shadow, then distance and rear darkening, level and pan.
        const auto one = Float4::fill (1.0f);
        const auto newShadow = shadow + (one - Float4::load (placement.shadowPole[n])) * (y - shadow);
        const auto newDist = dist + (one - Float4::load (placement.distancePole[n])) * (newShadow - dist);

        if constexpr (numEars == maxEars)
        {
            shadow = newShadow;
            dist = newDist;
        }
        else
        {
            shadow = Float4::lowHalfOf (newShadow, shadow);
            dist = Float4::lowHalfOf (newDist, dist);
        }

        return Float4::load (placement.gain[n]) * newDist * Float4::load (placement.level[n]) * Float4::fill (outputGain);
    }

    // numSamples samples of render<numEars>, each after writing writes[j][n] into line j
    // (j < numWrites; line 3 shares line 2's store), by the eight-lane kernel: only where the
    // processor has AVX2 (SourceRenderConstants::eightLanes).
    template <int numEars>
    void renderEightLanes (SourceDelayLines::Cursor& lines, const float* const (&writes)[3], int numWrites,
                           const PlacementBlock& placement, const float (*delays)[4], int numSamples, float (*ears)[4]) noexcept
    {
        static_assert (numEars == 2 || numEars == maxEars);
        EarKernel::Run run { { lines.data[0], lines.data[1], lines.data[2], lines.data[3] },
                             lines.size, lines.mask, lines.writeIndex, SourceDelayLines::minimumDelay, lines.maximumDelay,
                             { writes[0], writes[1], writes[2] }, numWrites,
                             delays, placement.gain, placement.shadowPole, placement.distancePole, placement.level, outputGain,
                             {}, {}, ears };
        shadow.store (run.shadow);
        dist.store (run.dist);
        EarKernel::eightLanes (run, numSamples, numEars);
        shadow = Lanes::Float4::load (run.shadow);
        dist = Lanes::Float4::load (run.dist);
        lines.writeIndex = run.writeIndex;
    }

    // The same reads without the head shadow and the pan: the distance darkening, the level
    // and one gain for every ear (the binaural ears, whose responses hold both), before outputGain.
    template <int numEars>
    Lanes::Float4 renderUnshadowed (const SourceDelayLines::Cursor& lines, const PlacementBlock& placement, float gain,
                                    const float (*delays)[4], int n) noexcept
    {
        using Lanes::Float4;
        static_assert (numEars == 2 || numEars == maxEars);
        const auto y = hermite (lines.laneTaps<numEars> (Float4::load (delays[n])));
        const auto newDist = dist + (Float4::fill (1.0f) - Float4::load (placement.distancePole[n])) * (y - dist);
        dist = numEars == maxEars ? newDist : Float4::lowHalfOf (newDist, dist);
        return newDist * Float4::load (placement.level[n]) * Float4::fill (gain * outputGain);
    }

private:
    static Lanes::Float4 hermite (const SourceDelayLines::Cursor::LaneTaps& taps) noexcept
    {
        using Lanes::Float4;
        const auto c1 = Float4::fill (0.5f) * (taps.x1 - taps.xm1);
        const auto c2 = ((taps.xm1 - Float4::fill (2.5f) * taps.x0) + Float4::fill (2.0f) * taps.x1) - Float4::fill (0.5f) * taps.x2;
        const auto c3 = Float4::fill (1.5f) * (taps.x0 - taps.x1) + Float4::fill (0.5f) * (taps.x2 - taps.xm1);
        return ((c3 * taps.t + c2) * taps.t + c1) * taps.t + taps.x0;
    }

    LinearRamps4 itdRamps, distanceRamps; // one lane per ear, like juce::SmoothedValue<float>
    Lanes::Float4 shadow = Lanes::Float4::fill (0.0f), dist = Lanes::Float4::fill (0.0f);
};

} // namespace Tavi
