#pragma once

namespace Tavi::CrossoverKernel
{

// One settled run of the double-precision crossover as plain values (the AVX2 file includes
// nothing else of ours). Lanes 0 and 1 are the low-pass chain of the left and right input,
// lanes 2 and 3 the high-pass chain; each chain is two biquad sections.
struct DoubleRun
{
    const float* inL;
    const float* inR;
    float* low;   // (low-pass left + right) / 2
    float* highL;
    float* highR;

    double b0[4], b1[4], b2[4], a1[4], a2[4];
    double s1[2][4], s2[2][4]; // the sections' states, updated by the run
};

// numSamples samples of MonoBassCrossover's settled double-precision run, the four lanes in
// one AVX2 vector: the same operations lane by lane, so the same values. Only where the
// processor has AVX2.
void fourLanes (DoubleRun& run, int numSamples) noexcept;

// The settled single-precision run: the lanes as in DoubleRun, the two sections sharing one
// design.
struct SingleRun
{
    const float* inL;
    const float* inR;
    float* low;
    float* highL;
    float* highR;

    float b0[4], b1[4], b2[4], a1[4], a2[4];
    float s1[2][4], s2[2][4]; // the sections' states, updated by the run
};

// numSamples (at least 1) samples of the settled single-precision run with AVX2: the second
// section of each sample in the upper four lanes beside the first section of the next one in
// the lower four, the same operations lane by lane.
void eightLanes (SingleRun& run, int numSamples) noexcept;

bool hasFourLanes() noexcept;

} // namespace Tavi::CrossoverKernel
