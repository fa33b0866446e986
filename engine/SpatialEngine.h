#pragma once

#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Tavi
{

// Motion generator and spatial renderer. Audio thread only, apart from prepare/reset.
class SpatialEngine
{
public:
    SpatialEngine() = default;

    void prepare (double sampleRate);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                  double bpm, bool isPlaying, double ppqPosition, EngineReadout& readout) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 48000.0;
};

} // namespace Tavi
