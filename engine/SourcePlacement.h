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

    // Source A at (x[n], y[n]) and, with dualMode, source B at (-x[n], -y[n]) for n < numSamples,
    // four samples at a time, or eight with AVX2 (the same values; the arrays hold whole groups
    // of eight).
    template <bool dualMode>
    void place (const float* x, const float* y, const ControlBlock& controls, int numSamples,
                const SourceRenderConstants& k) noexcept
    {
        using Lanes::Float4;
        static_assert (capacity % 8 == 0);

        if (k.eightLanes)
        {
            const PlacementKernel::Arrays arrays { x, y, controls.depth, controls.doppler, controls.air,
                                                   gain, itd, shadowPole, distancePole, level, distance, send };
            PlacementKernel::eightLanes (arrays, k.eightLaneConstants, numSamples, dualMode);
            return;
        }

        for (int n = 0; n < numSamples; n += 4)
        {
            const auto px = Float4::load (x + n), py = Float4::load (y + n), depth = Float4::load (controls.depth + n);
            const auto r = sqrt (px * px + py * py);
            const auto a = EarGeometry::at (px, r, depth, Float4::load (controls.doppler + n), k);
            const auto colourA = SourceColour::at (py, r, depth, k);
            const auto b = dualMode ? a.mirrored() : a;
            const auto colourB = dualMode ? SourceColour::at (-py, r, depth, k) : colourA;

            const auto sendShape = dualMode ? Float4::fill (0.7f) * r + Float4::fill (0.3f)
                                            : Float4::fill (0.72f) * r + Float4::fill (0.28f);
            (sendShape * Float4::load (controls.air + n)).store (send + n);
            a.distance.store (distance + n);

            // One group of four lanes per sample.
            storeEars (gain + n, a.gainL, a.gainR, b.gainL, b.gainR);
            storeEars (itd + n, a.itdL, a.itdR, b.itdL, b.itdR);
            storeEars (shadowPole + n, a.shadowL, a.shadowR, b.shadowL, b.shadowR);
            storeEars (distancePole + n, colourA.distancePole, colourA.distancePole, colourB.distancePole, colourB.distancePole);
            storeEars (level + n, colourA.level, colourA.level, colourB.level, colourB.level);
        }
    }

private:
    // Four samples of the four ears (a value per ear, a lane per sample) into four groups of ear lanes.
    static void storeEars (float (*lanes)[4], Lanes::Float4 earAL, Lanes::Float4 earAR, Lanes::Float4 earBL, Lanes::Float4 earBR) noexcept
    {
        Lanes::Float4::transpose (earAL, earAR, earBL, earBR);
        earAL.store (lanes[0]);
        earAR.store (lanes[1]);
        earBL.store (lanes[2]);
        earBR.store (lanes[3]);
    }
};

} // namespace Tavi
