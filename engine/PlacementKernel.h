#pragma once

namespace Tavi::PlacementKernel
{

// What the eight-lane placement reads and writes: PlacementBlock's arrays and the constants of
// SourceRenderConstants, as plain values (the AVX2 file includes nothing else of ours).
struct Arrays
{
    const float *x, *y, *depth, *doppler, *air;
    float (*gain)[4];
    float (*itd)[4];
    float (*shadowPole)[4];
    float (*distancePole)[4];
    float (*level)[4];
    float *distance, *send;
};

struct Constants
{
    double sampleRate;
    float maxItdSamples, nearEarCoefficient;
    float shadowScale, log2ShadowBase, distanceScale, log2DistanceBase;
    float panCoefficients[6][2]; // sin(phi) / phi and cos(phi) in phi^2
};

// PlacementBlock::place, eight samples at a time with AVX2 (the same operations lane by lane,
// so the same values); only where the processor has AVX2.
void eightLanes (const Arrays& arrays, const Constants& constants, int numSamples, bool dualMode) noexcept;

bool hasEightLanes() noexcept;

} // namespace Tavi::PlacementKernel
