#pragma once

#include "engine/LinearRamps.h"
#include "engine/SourceDelayLines.h"
#include "engine/SourceGeometry.h"

namespace Tavi
{

// The ears of the rendered sources, one per source delay line (0, 1: source A left and
// right; 2, 3: source B): delay smoothers, head-shadow and distance low-pass states. The
// ear filters run as four lanes; with only source A in use, lanes 2 and 3 keep their state.
class EarRenderer
{
public:
    static constexpr int maxEars = SourceDelayLines::numLines;

    void prepare (double sampleRate) noexcept
    {
        itdRamps.reset (sampleRate, SourceRenderConstants::itdRampSeconds);
        distanceRamps.reset (sampleRate, SourceRenderConstants::distanceRampSeconds);
    }

    void reset() noexcept
    {
        shadow = dist = Lanes::Float4::fill (0.0f);
    }

    // Low-pass pole and level of a whole source.
    struct Tone
    {
        float distancePole, level;
    };

    // Renders source A (ears 0, 1) and, when numEars is 4, source B (ears 2, 3) into out.
    template <int numEars>
    void render (const SourceDelayLines& lines, const EarGeometry& a, Tone toneA, const EarGeometry& b, Tone toneB,
                 float (&out)[maxEars]) noexcept
    {
        using Lanes::Float4;
        static_assert (numEars == 2 || numEars == maxEars);

        // Interaural and distance delay ramps, then the reads.
        const auto itdDelay = itdRamps.next<numEars> (Float4::of (a.itdL, a.itdR, b.itdL, b.itdR));
        const auto distanceDelay = distanceRamps.next<numEars> (Float4::of (a.distance, a.distance, b.distance, b.distance));
        const auto taps = lines.laneTaps<numEars> ((itdDelay + Float4::fill (SourceRenderConstants::readOffset)) + distanceDelay);

        // Hermite interpolation of the four reads.
        const auto c1 = Float4::fill (0.5f) * (taps.x1 - taps.xm1);
        const auto c2 = ((taps.xm1 - Float4::fill (2.5f) * taps.x0) + Float4::fill (2.0f) * taps.x1) - Float4::fill (0.5f) * taps.x2;
        const auto c3 = Float4::fill (1.5f) * (taps.x0 - taps.x1) + Float4::fill (0.5f) * (taps.x2 - taps.xm1);
        const auto y = ((c3 * taps.t + c2) * taps.t + c1) * taps.t + taps.x0;

        // Head shadow, then distance and rear darkening, level and pan.
        const auto one = Float4::fill (1.0f);
        const auto shadowPole = Float4::of (a.shadowL, a.shadowR, b.shadowL, b.shadowR);
        const auto distancePole = Float4::of (toneA.distancePole, toneA.distancePole, toneB.distancePole, toneB.distancePole);
        const auto newShadow = shadow + (one - shadowPole) * (y - shadow);
        const auto newDist = dist + (one - distancePole) * (newShadow - dist);

        const auto gain = Float4::of (a.gainL, a.gainR, b.gainL, b.gainR);
        const auto level = Float4::of (toneA.level, toneA.level, toneB.level, toneB.level);
        (gain * newDist * level * Float4::fill (1.18f)).store (out);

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
    }

private:
    LinearRamps4 itdRamps, distanceRamps; // one lane per ear, like juce::SmoothedValue<float>
    Lanes::Float4 shadow = Lanes::Float4::fill (0.0f), dist = Lanes::Float4::fill (0.0f);
};

} // namespace Tavi
