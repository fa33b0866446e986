#pragma once

#include "plugin/TaviAudioProcessor.h"
#include "tools/common/AudioFiles.h"
#include "tools/common/HostPlayHead.h"
#include "tools/common/MidiSchedule.h"
#include "tools/render/RenderInput.h"

#include <functional>

namespace Tavi::Tools
{

// Drives a prepared processor block by block the way a host does: input, play head, MIDI at
// its sample positions, processBlock, and the processor's message-thread work once per 1/30 s
// of rendered audio. The output goes to the writer as it is rendered.
class OfflineRenderer
{
public:
    OfflineRenderer (TaviAudioProcessor& processor, RenderInput& input, HostPlayHead& playHead, WavFileWriter& writer);

    void setBlockSize (int samples) noexcept { blockSize = samples; }
    void setTailSamples (juce::int64 samples) noexcept { tailSamples = samples; }
    void setMidi (MidiSchedule* schedule, bool paceInWallClockTime) noexcept { midi = schedule; paceMidi = paceInWallClockTime; }

    juce::int64 getTotalLength() const noexcept { return input.getLength() + tailSamples; }

    juce::Result run();

    // After each block: its start sample and the processed block.
    std::function<void (juce::int64 blockStart, const juce::AudioBuffer<float>& block)> onBlockRendered;
    std::function<void (double fraction)> onProgress;

private:
    void paceMidiBlock (juce::int64 blockStart);

    TaviAudioProcessor& processor;
    RenderInput& input;
    HostPlayHead& playHead;
    WavFileWriter& writer;
    MidiSchedule* midi = nullptr;
    bool paceMidi = true;
    int blockSize = 512;
    juce::int64 tailSamples = 0;

    double lastMidiWallMs = 0.0;
    double lastMidiRenderSeconds = -1.0;
};

} // namespace Tavi::Tools
