#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"
#include "engine/MonoBassCrossover.h"
#include "engine/MotionGenerator.h"
#include "engine/ReflectionNetwork.h"
#include "engine/SourceDelayLines.h"
#include "engine/EarRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Tavi
{

// Motion generator and spatial renderer. Audio thread only, apart from prepare/reset.
class SpatialEngine
{
public:
    static constexpr double minimumSampleRate = 8000.0, fallbackSampleRate = 48000.0;
    static constexpr double peakDecaySeconds = 0.14;

    SpatialEngine() = default;

    // Sizes and clears the buffers (allocates), sets the ramp lengths, snaps the smoothers, resets.
    void prepare (double sampleRate);

    // Clears the audio history and the motion state; the smoothers keep their values.
    void reset() noexcept;

    // Renders the block in place and publishes the read-out.
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                  double bpm, bool isPlaying, double ppqPosition, EngineReadout& readout) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getDelayLineSize() const noexcept { return sourceLines.getSize(); }
    int getReflectionLength (int line) const noexcept { return reflections.getLength (line); }

private:
    template <bool dualMode, bool crossoverOn>
    FieldPosition renderSamples (float* left, float* right, int numSamples, PositionRing& path) noexcept;
    template <bool dualMode, bool crossoverOn>
    void renderChunk (float* left, float* right, int numSamples) noexcept;

    // The per-sample values of one chunk of a block, stage by stage.
    struct Chunk
    {
        static constexpr int capacity = ControlBlock::capacity;

        ControlBlock controls;
        PlacementBlock placement;
        alignas (16) float inL[capacity] {}, inR[capacity] {}, x[capacity] {}, y[capacity] {};
        alignas (16) float ears[capacity][4] {};
        alignas (16) float low[capacity] {}, wL[capacity] {}, wR[capacity] {}, sendL[capacity] {}, sendR[capacity] {};
        alignas (16) float rL[capacity] {}, rR[capacity] {}, outL[capacity] {}, outR[capacity] {};
    };

    double sampleRate = fallbackSampleRate;
    SourceRenderConstants renderConstants;

    ControlSmoothers controls;
    MotionGenerator motion;
    MonoBassCrossover crossover;
    SourceDelayLines sourceLines;
    EarRenderer ears;
    ReflectionNetwork reflections;

    float peakHoldL = 0.0f, peakHoldR = 0.0f;
    float blockPeakL = 0.0f, blockPeakR = 0.0f;

    Chunk chunk;
    static_assert (Chunk::capacity <= ReflectionNetwork::maxRun);
};

} // namespace Tavi
