#pragma once

// The built Tavi.vst3 loaded through JUCE's own VST3 hosting, for the fuzz targets that go
// through the VST3 wrapper.

#include "FuzzSupport.h"
#include "formats/Vst3StateStream.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace Tavi::Fuzzing
{

inline std::unique_ptr<juce::AudioPluginInstance> loadTaviVst3 (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVI_VST3_PATH);
    check (found.size() == 1, "set-up", "no single plug-in in " TAVI_VST3_PATH);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    check (instance != nullptr, "set-up", error);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

inline Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    check (visitor.component != nullptr, "set-up", "no VST3 component");
    return *visitor.component;
}

// The component's own state bytes, as its getState writes them.
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    Testing::Vst3StateStream stream (nullptr, 0, true, std::numeric_limits<int>::max());
    check (componentOf (instance).getState (&stream) == Steinberg::kResultOk, "getState");
    return juce::MemoryBlock (stream.contents().data(), stream.contents().size());
}

// The plug-in's part of a component state: what comes before the wrapper's trailer.
inline juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& component)
{
    constexpr size_t idSize = 15; // "JUCEPrivateData"
    const auto* bytes = static_cast<const char*> (component.getData());
    check (component.getSize() >= 8 + 8 + idSize && std::memcmp (bytes + component.getSize() - idSize, "JUCEPrivateData", idSize) == 0,
           "saved component state ends in the wrapper's trailer");
    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + component.getSize() - idSize - 8, 8);
    check (privateSize <= component.getSize() - 8 - 8 - idSize, "saved trailer size");
    return juce::MemoryBlock (bytes, component.getSize() - idSize - 8 - (size_t) privateSize - 8);
}

// A few blocks of a sine through the instance: the output stays finite and bounded.
inline void checkVst3Render (juce::AudioPluginInstance& instance, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            checkFinite (buffer.getReadPointer (ch), blockSize, "rendered sample");
    }
}

} // namespace Tavi::Fuzzing
