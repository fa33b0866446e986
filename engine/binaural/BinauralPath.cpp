/*
 * Renders up to two sources for the two ears from a head-related set. Each source's signal and
 * position go through its own processing stage, which yields a left and a right ear signal with an
 * interaural delay for each sample. Those delays join the classic distance delay in one placement
 * record, the ear signals are written to delay lines, and the ear stage reads them back into four
 * lanes per sample. The sources, lines and ear stage carry their state from one block to the next,
 * so prepare must come first.
 */
#include "engine/binaural/BinauralPath.h"

#include <cmath>
#include <cstring>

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

// The gain divides by the set's flat gain, which must not be zero. mirrorSine is read only in the
// fading layout.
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
        // While fading, the squared sine is the left side's share: at u = 0.5 it is 0.5, so left 1
        // and right 0 give mid 0.5 and signal 0.75.
        if constexpr (layout == Layout::single)
            signalA[n] = mid;
        else if constexpr (layout == Layout::dual)
            signalA[n] = hiL[n];
        else
            signalA[n] = mid + (hiL[n] - mid) * (mirrorSine[n] * mirrorSine[n]);
    }

    sourceA.process (set, signalA, x, y, depth, earAL, earAR, itdAL, itdAR, numSamples);
    if constexpr (withSourceB)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            // Source B sits opposite source A through the centre: (0.3, 0.8) becomes (-0.3, -0.8).
            bx[n] = -x[n];
            by[n] = -y[n];
        }
        if (layout == Layout::fading && sourceBStarts)
            sourceB.reset();
        sourceB.process (set, hiR, bx, by, depth, earBL, earBR, itdBL, itdBR, numSamples);
    }

    // The ears' placement: the interaural delays and the classic distance delay (read with
    // the classic distance colour and level, no shadow and no pan: a flat pair as loud as the
    // classic ears at the front).
    const float gain = 0.70710678f / set.getFlatGain();
    std::memcpy (earPlacement.distance, placement.distance, sizeof (float) * static_cast<size_t> (numSamples));
    const float* upperL = withSourceB ? itdBL : itdAL;
    const float* upperR = withSourceB ? itdBR : itdAR;
    for (int n = 0; n < numSamples; n += 4)
    {
        using Lanes::Float4;
        // Four samples are handled at a time, so 5 samples touch indices 0 to 7: these arrays need
        // room up to the next multiple of four. Without source B, its lanes repeat source A's
        // delays.
        auto al = Float4::load (itdAL + n), ar = Float4::load (itdAR + n), bl = Float4::load (upperL + n), br = Float4::load (upperR + n);
        Float4::transpose (al, ar, bl, br);
        al.store (earPlacement.itd[n]);
        ar.store (earPlacement.itd[n + 1]);
        bl.store (earPlacement.itd[n + 2]);
        br.store (earPlacement.itd[n + 3]);
    }
    // This needs the placement filled above, and must precede the copy of earStage below, or the
    // write-back at the end would undo the restart.
    if (layout == Layout::fading && sourceBStarts)
        earStage.restartSourceB (earPlacement);

    auto cursor = lines.cursor();
    auto stage = earStage;
    stage.rampDelays<withSourceB ? 4 : 2> (earPlacement, numSamples, readDelays);
    for (int n = 0; n < numSamples; ++n)
    {
        cursor.write (0, earAL[n]);
        cursor.write (1, earAR[n]);
        if constexpr (withSourceB)
        {
            cursor.write (2, earBL[n]);
            cursor.write (3, earBR[n]);
            stage.renderUnshadowed<4> (cursor, placement, gain, readDelays, n).store (ears[n]);
        }
        else
        {
            stage.renderUnshadowed<2> (cursor, placement, gain, readDelays, n).store (ears[n]);
        }
        cursor.advance();
    }
    lines.finish (cursor);
    earStage = stage;
}

// The template's body is in this source file, so each layout used elsewhere needs its
// instantiation here to link.
template void BinauralPath::render<BinauralPath::Layout::single> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                  const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;
template void BinauralPath::render<BinauralPath::Layout::dual> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;
template void BinauralPath::render<BinauralPath::Layout::fading> (const PreparedHrtf&, const float*, const float*, const float*, const float*,
                                                                  const ControlBlock&, const PlacementBlock&, const float*, bool, int, float (*)[4]) noexcept;

} // namespace Tavi
