#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Tavi::Bench
{

// Loads a VST3 module (.vst3) or an LV2 bundle (.lv2 folder, or a plug-in URI) through the
// framework's hosting, with a stereo-in/stereo-out layout when the plug-in takes one.
class PluginLoader
{
public:
    PluginLoader();

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& pathOrUri, double sampleRate, int blockSize,
                                                      juce::String& error);

private:
    juce::OwnedArray<juce::PluginDescription> findTypes (const juce::String& pathOrUri, juce::String& error);

    juce::AudioPluginFormatManager formats;
};

} // namespace Tavi::Bench
