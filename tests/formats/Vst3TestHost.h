#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace Tavi::Testing
{

// Loads the built Tavi.vst3 through JUCE's own VST3 hosting, as a host would.
inline std::unique_ptr<juce::AudioPluginInstance> loadTaviVst3 (double sampleRate = 48000.0, int blockSize = 512,
                                                              juce::PluginDescription* descriptionOut = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVI_VST3_PATH);
    if (found.size() != 1)
    {
        ADD_FAILURE() << "no single plug-in in " << TAVI_VST3_PATH;
        return nullptr;
    }
    if (descriptionOut != nullptr)
        *descriptionOut = *found[0];

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "cannot create the VST3 instance: " << error;
    return instance;
}

// The plug-in's own state bytes inside the blob JUCE's VST3 hosting saves (its
// "VST3PluginState" XML keeps the component state as base64).
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostBlob;
    instance.getStateInformation (hostBlob);
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            result.fromBase64Encoding (component->getAllSubText());
    return result;
}

// Stereo test material: a decaying noise burst every quarter second over a quiet sine.
inline juce::AudioBuffer<float> makeTestSignal (int numSamples, double sampleRate, juce::int64 seed = 11)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (seed);
    const int burstEvery = (int) (sampleRate / 4.0);
    for (int i = 0; i < numSamples; ++i)
    {
        const float envelope = std::exp (-(float) (i % burstEvery) / (float) (sampleRate * 0.03));
        const float tone = 0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 330.0f * (float) i / (float) sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, tone + 0.5f * envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

// Runs the whole buffer through the processor in fixed blocks, in place.
inline void renderInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        midi.clear();
    }
}

} // namespace Tavi::Testing
