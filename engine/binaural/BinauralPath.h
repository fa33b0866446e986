#pragma once

#include "engine/EarRenderer.h"
#include "engine/MirrorFade.h"
#include "engine/SourceDelayLines.h"
#include "engine/SourcePlacement.h"
#include "engine/binaural/BinauralRenderer.h"

namespace Tavi
{

// The binaural head model's rendering of the sources (A, and B at the opposite point in dual
// mode): each source's signal convolved with both ears' responses for its direction, then
// written into delay lines of its own and read like the classic ears, at the distance delay
// plus the interaural delay (so doppler, the distance darkening and level work as in the
// classic model; there is no head shadow and no panning, the responses hold both). Audio
// thread, apart from prepare.
class BinauralPath
{
public:
    using Layout = MirrorFade::Layout;
    static constexpr int capacity = PlacementBlock::capacity;

    // Allocates.
    void prepare (double sampleRate);

    // Clears the lines, the filters and the responses' histories.
    void reset() noexcept;

    // Renders one chunk: hiL and hiR are the input above the crossover, x and y source A's
    // position, placement the chunk's classic placement (its distance delay, colour and
    // level are used); mirrorSine and sourceBStarts as MirrorFade gives them in the fading
    // layout. Writes the four ear signals per sample, as the classic ears give them.
    template <Layout layout>
    void render (const PreparedHrtf& set, const float* hiL, const float* hiR, const float* x, const float* y,
                 const ControlBlock& controls, const PlacementBlock& placement, const float* mirrorSine,
                 bool sourceBStarts, int numSamples, float (*ears)[4]) noexcept;

private:
    SourceDelayLines lines;
    EarRenderer earStage;
    BinauralRenderer sourceA, sourceB;

    PlacementBlock earPlacement {}; // the ears' delays: their interaural delays, the classic distance delay
    alignas (16) float signalA[capacity] {}, signalB[capacity] {}, bx[capacity] {}, by[capacity] {};
    alignas (16) float earAL[capacity] {}, earAR[capacity] {}, earBL[capacity] {}, earBR[capacity] {};
    alignas (16) float itdAL[capacity] {}, itdAR[capacity] {}, itdBL[capacity] {}, itdBR[capacity] {};
    alignas (16) float readDelays[capacity][4] {};
};

} // namespace Tavi
