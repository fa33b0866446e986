#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi::Tools
{

// The transport a host would report: a fixed tempo in 4/4 and, while playing, a position
// that advances with the samples rendered so far.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    HostPlayHead (double sampleRate, double bpm, bool isPlaying, double ppqStart);

    void setSamplePosition (juce::int64 samplesRendered) noexcept { samplePosition = samplesRendered; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    double bpm;
    bool playing;
    double ppqStart;
    juce::int64 samplePosition = 0;
};

// Gives a processor the main bus layout (mono or stereo in, stereo out) and the block
// settings a host sets before prepareToPlay.
juce::Result setUpHostLayout (juce::AudioProcessor& processor, int numInputChannels,
                              double sampleRate, int blockSize, bool offline);

} // namespace Tavi::Tools
