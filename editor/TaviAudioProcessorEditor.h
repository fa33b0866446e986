#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi
{

class TaviAudioProcessor;

class TaviAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TaviAudioProcessorEditor (TaviAudioProcessor& processor);
    ~TaviAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    TaviAudioProcessor& processor;
};

} // namespace Tavi
