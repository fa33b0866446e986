#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/SourceGeometry.h"

namespace Tavi
{

// What the positions of a run of samples give the four ears, one group of four lanes per
// sample (A left, A right, B left, B right; without source B its lanes repeat source A's).
struct PlacementBlock
{
    static constexpr int capacity = ControlBlock::capacity;

    alignas (16) float gain[capacity][4];         // constant-power pan
    alignas (16) float itd[capacity][4];          // interaural delay targets in samples
    alignas (16) float shadowPole[capacity][4];   // head-shadow poles
    alignas (16) float distancePole[capacity][4]; // distance/rear low-pass poles
    alignas (16) float level[capacity][4];        // distance/rear level
    alignas (16) float distance[capacity];        // distance delay target in samples, every ear
    alignas (16) float send[capacity];            // reflection send before the rendered signal

    // Source A at (x[n], y[n]) and, with dualMode, source B at (-x[n], -y[n]) for n < numSamples.
    template <bool dualMode>
    void place (const float* x, const float* y, const ControlBlock& controls, int numSamples,
                const SourceRenderConstants& k) noexcept
    {
        alignas (16) float farness[capacity + 1], colourA[capacity + 1], colourB[capacity + 1];
        alignas (16) float levelA[capacity], levelB[capacity];
        alignas (16) float poleShadow[capacity + 1], poleA[capacity + 1], poleB[capacity + 1];
        EarGeometry geometry[capacity];

        for (int n = 0; n < numSamples; ++n)
        {
            const float px = x[n], py = y[n], depth = controls.depth[n];
            const float r = std::sqrt (px * px + py * py);
            const auto a = SourceColour::at (py, r, depth);
            colourA[n] = a.X;
            levelA[n] = a.level;
            if constexpr (dualMode)
            {
                const auto b = SourceColour::at (-py, r, depth);
                colourB[n] = b.X;
                levelB[n] = b.level;
            }
            farness[n] = std::abs (px) * depth;
            geometry[n] = EarGeometry::at (px, r, depth, controls.doppler[n], k);
            send[n] = (dualMode ? 0.7f * r + 0.3f : 0.72f * r + 0.28f) * controls.air[n];
        }

        // The poles two samples at a time; an odd last sample is paired with itself.
        farness[numSamples] = farness[numSamples - 1];
        colourA[numSamples] = colourA[numSamples - 1];
        if constexpr (dualMode)
            colourB[numSamples] = colourB[numSamples - 1];
        for (int n = 0; n < numSamples; n += 2)
        {
            PositionPoles::shadowPair (farness + n, poleShadow + n, k);
            PositionPoles::distancePair (colourA + n, poleA + n, k);
            if constexpr (dualMode)
                PositionPoles::distancePair (colourB + n, poleB + n, k);
        }

        for (int n = 0; n < numSamples; ++n)
        {
            auto& g = geometry[n];
            g.withShadow (x[n], poleShadow[n], k);
            const auto b = dualMode ? g.mirrored() : g;
            const float distanceB = dualMode ? poleB[n] : poleA[n];
            const float toneLevelB = dualMode ? levelB[n] : levelA[n];
            set (gain[n], g.gainL, g.gainR, b.gainL, b.gainR);
            set (itd[n], g.itdL, g.itdR, b.itdL, b.itdR);
            set (shadowPole[n], g.shadowL, g.shadowR, b.shadowL, b.shadowR);
            set (distancePole[n], poleA[n], poleA[n], distanceB, distanceB);
            set (level[n], levelA[n], levelA[n], toneLevelB, toneLevelB);
            distance[n] = g.distance;
        }
    }

private:
    static void set (float (&lanes)[4], float a, float b, float c, float d) noexcept
    {
        lanes[0] = a;
        lanes[1] = b;
        lanes[2] = c;
        lanes[3] = d;
    }
};

} // namespace Tavi
