#pragma once

namespace Tavi::EarKernel
{

// One run of the classic ears as plain values (the AVX2 file includes nothing else of ours):
// the source lines as SourceDelayLines::Cursor holds them, what is written into them, the
// read delays and the placement's ear lanes, the ears' filter states and where the ear
// signals go.
struct Run
{
    float* lines[4];   // line 3 may share line 2's store
    int size, mask, writeIndex; // writeIndex is advanced by the run
    float minimumDelay, maximumDelay;

    const float* writes[3]; // per sample, the values of lines 0, 1 and (numWrites 3) 2
    int numWrites;

    const float (*delays)[4];
    const float (*gain)[4];
    const float (*shadowPole)[4];
    const float (*distancePole)[4];
    const float (*level)[4];
    float outputGain;

    float shadow[4], dist[4]; // updated by the run
    float (*ears)[4];
};

// numSamples samples of EarRenderer::render<numEars> (2 or 4), each after its sample's writes,
// two samples at a time with AVX2: the same operations lane by lane, so the same values. Only
// where the processor has AVX2.
void eightLanes (Run& run, int numSamples, int numEars) noexcept;

bool hasEightLanes() noexcept;

} // namespace Tavi::EarKernel
