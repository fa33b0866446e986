#include "engine/binaural/BinauralPath.h"

#include <cmath>

namespace Tavi
{

void BinauralPath::prepare (double sampleRate)
{
    lines.prepare (sampleRate, true); // source B's ears differ: line 3 has a store of its own
    earStage.prepare (sampleRate);
    sourceA.prepare (sampleRate);
    sourceB.prepare (sampleRate);
    reset();
}

void BinauralPath::reset() noexcept
{
    lines.clear();
    earStage.reset();
    sourceA.reset();
    sourceB.reset();
}

template <BinauralPath::Layout layout>
void BinauralPath::render (const PreparedHrtf& set, const float* hiL, const float* hiR, const float* x, const float* y,
                           const ControlBlock& controls, const PlacementBlock& placement, const float* mirrorSine,
                           bool sourceBStarts, int numSamples, float (*ears)[4]) noexcept
{
    constexpr bool withSourceB = layout != Layout::single;
    const float* depth = controls.depth;

    // Each source is one signal: source A the input's mid alone, or its left side in dual
    // mode (blended between the two while the mirror fades); source B the right side.
    for (int n = 0; n < numSamples; ++n)
    {
        const float mid = (hiL[n] + hiR[n]) * 0.5f;
        if constexpr (layout == Layout::single)
            signalA[n] = mid;
        else if constexpr (layout == Layout::dual)
            signalA[n] = hiL[n];
        else
            signalA[n] = mid + (hiL[n] - mid) * (mirrorSine[n] * mirrorSine[n]);
    }

    sourceA.fillInterauralDelays (set, x, y, depth, itdAL, itdAR, numSamples);
    sourceA.process (set, signalA, x, y, depth, earAL, earAR, numSamples);
    if constexpr (withSourceB)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            bx[n] = -x[n];
            by[n] = -y[n];
        }
        if (layout == Layout::fading && sourceBStarts)
            sourceB.reset();
        sourceB.fillInterauralDelays (set, bx, by, depth, itdBL, itdBR, numSamples);
        sourceB.process (set, hiR, bx, by, depth, earBL, earBR, numSamples);
    }

    // The ears' placement: the interaural delays, no shadow and no pan (a flat pair as loud
    // as the classic ears at the front), the classic distance delay, colour and level.
    const float gain = 0.70710678f / set.getFlatGain();
    for (int n = 0; n < numSamples; ++n)
    {
        earPlacement.itd[n][0] = itdAL[n];
        earPlacement.itd[n][1] = itdAR[n];
        earPlacement.itd[n][2] = withSourceB ? itdBL[n] : itdAL[n];
        earPlacement.itd[n][3] = withSourceB ? itdBR[n] : itdAR[n];
        earPlacement.distance[n] = placement.distance[n];
        for (int ear = 0; ear < 4; ++ear)
        {
            earPlacement.gain[n][ear] = gain;
            earPlacement.shadowPole[n][ear] = 0.0f;
            earPlacement.distancePole[n][ear] = placement.distancePole[n][ear];
            earPlacement.level[n][ear] = placement.level[n][ear];
        }
    }
    if (layout == Layout::fading && sourceBStarts)
        earStage.restartSourceB (earPlacement);

    auto cursor = lines.cursor();
    auto stage = earStage;
    for (int n = 0; n < numSamples; ++n)
    {
        cursor.write (0, earAL[n]);
        cursor.write (1, earAR[n]);
        if constexpr (withSourceB)
        {
            cursor.write (2, earBL[n]);
            cursor.write (3, earBR[n]);
            stage.render<4> (cursor, earPlacement, n).store (ears[n]);
        }
        else
        {
            stage.render<2> (cursor, earPlacement, n).store (ears[n]);
        }
        cursor.advance();
    }
    lines.finish (cursor);
    earStage = stage;
}

template void BinauralPath::render<BinauralPath::Layout::single> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                  const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;
template void BinauralPath::render<BinauralPath::Layout::dual> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;
template void BinauralPath::render<BinauralPath::Layout::fading> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                  const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;

} // namespace Tavi
