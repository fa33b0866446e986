#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"
#include "engine/FiniteSettings.h"
#include "engine/MirrorFade.h"
#include "engine/MonoBassCrossover.h"
#include "engine/MotionGenerator.h"
#include "engine/ReflectionNetwork.h"
#include "engine/SourceDelayLines.h"
#include "engine/SupportedSampleRate.h"
#include "engine/EarRenderer.h"
#include "engine/binaural/BinauralPath.h"
#include "engine/binaural/HeadModelSwitch.h"
#include "engine/binaural/HrtfSetExchange.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Tavi
{

// Motion generator and spatial renderer. Audio thread only, apart from prepare/reset.
class SpatialEngine
{
public:
    static constexpr double peakDecaySeconds = 0.14;

    SpatialEngine() = default;

    // Sizes and clears the buffers at the nearest supported sample rate (allocates), sets the
    // ramp lengths, snaps the smoothers, resets.
    void prepare (double sampleRate);

    // Clears the audio history and the motion state; the smoothers keep their values.
    void reset() noexcept;

    // Renders the block in place and publishes the read-out. The transport's tempo is usable
    // (20 ... 300 BPM, else 120 without the host position).
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings, const Transport& transport,
                  EngineReadout& readout) noexcept;

    // Message thread: the head-related set the binaural model renders with, prepared at this
    // engine's rate (taken at the audio thread's next block, without a lock or allocation
    // there); and the freeing of the sets the audio thread let go of. Until a set arrives
    // the binaural model is not heard: the classic one renders.
    void publishHrtfSet (std::unique_ptr<PreparedHrtf> set) { hrtfSets.publish (std::move (set)); }
    void collectHrtfSets() { hrtfSets.collect(); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getDelayLineSize() const noexcept { return sourceLines.getSize(); }
    int getReflectionLength (int line) const noexcept { return reflections.getLength (line); }

private:
    using Layout = MirrorFade::Layout;

    template <Layout layout>
    void renderChunk (float* left, float* right, int numSamples, const PreparedHrtf* hrtf) noexcept;

    // The per-sample values of one chunk of a block, stage by stage.
    struct Chunk
    {
        static constexpr int capacity = ControlBlock::capacity;

        ControlBlock controls;
        PlacementBlock placement;
        alignas (16) float inL[capacity] {}, inR[capacity] {}, x[capacity] {}, y[capacity] {};
        alignas (16) float hiL[capacity] {}, hiR[capacity] {};
        alignas (16) float lineA[capacity] {}, lineB[capacity] {}; // what source A's lines carry
        alignas (16) float mirrorSine[capacity] {}; // sin(pi/2 u), u the dual layout's share while fading
        alignas (16) float delays[capacity][4] {}; // the ears' read delays
        alignas (16) float ears[capacity][4] {};
        alignas (16) float low[capacity] {}, wL[capacity] {}, wR[capacity] {}, sendL[capacity] {}, sendR[capacity] {};
        alignas (16) float rL[capacity] {}, rR[capacity] {};
        alignas (16) float binauralEars[capacity][4] {};
        alignas (16) float classicGain[capacity] {}, binauralGain[capacity] {};
    };

    double sampleRate = SupportedSampleRate::fallback;
    SourceRenderConstants renderConstants;

    FiniteSettings finiteSettings;
    ControlSmoothers controls;
    MotionGenerator motion;
    MonoBassCrossover crossover;
    MirrorFade mirror;
    SourceDelayLines sourceLines;
    EarRenderer ears;
    bool classicDelaysIdle = false; // the classic ears' delays were not ramped in the last chunk
    ReflectionNetwork reflections;

    // The binaural head model, beside the classic ears, and the change between the two.
    HrtfSetExchange hrtfSets;
    BinauralPath binaural;
    HeadModelSwitch headModel;

    float peakHoldL = 0.0f, peakHoldR = 0.0f;
    float peakDecay = 1.0f; // over a block of peakDecaySamples samples
    int peakDecaySamples = 0;
    float blockPeakL = 0.0f, blockPeakR = 0.0f;

    Chunk chunk;
    static_assert (Chunk::capacity <= ReflectionNetwork::maxRun);
};

} // namespace Tavi
