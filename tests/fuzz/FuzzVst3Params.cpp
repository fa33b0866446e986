// Arbitrary bytes as parameter values from a VST3 host: normalised values of any bit pattern
// (NaN, infinities, far out of range) for any of the host's parameters, the wrapper's bypass
// and program switches included, delivered through the built Tavi.vst3 as JUCE's hosting
// delivers them (the controller's setParamNormalized, and the component's parameter changes
// in the next process call). Every block renders finite audio, and the state the plug-in saves
// holds finite values inside their ranges, also once valid values have come back.
//
// Layout: records of 7 bytes: the parameter's index (16 bits, little-endian, modulo the host's
// count: the wrapper's MIDI controller parameters come after the plug-in's), the value's 32-bit
// float pattern (little-endian), and a byte whose bit 0 ends the block.

#include "FuzzVst3Host.h"

#include <cstring>

using namespace Tavi;

namespace
{
    constexpr int blockSize = 64;
    // Made once and never destroyed: JUCE's statics are gone by the time exit handlers run.
    juce::AudioPluginInstance* instance = nullptr;
    TaviAudioProcessor* reference = nullptr;
    juce::MemoryBlock defaultState;

    void checkState()
    {
        const auto own = Fuzzing::pluginPartOf (Fuzzing::componentState (*instance));
        Fuzzing::checkSavedDocument (*reference, own.getData(), own.getSize());
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 7 * 4096);
    Fuzzing::initialise();
    instance = Fuzzing::loadTaviVst3 (48000.0, blockSize).release();
    reference = new TaviAudioProcessor();
    defaultState = Fuzzing::componentState (*instance);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    {
        // Every input starts from the same state.
        juce::MemoryBlock blob;
        instance->getStateInformation (blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
        {
            component->deleteAllTextElements();
            component->addTextElement (defaultState.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*xml, blob);
            instance->setStateInformation (blob.getData(), (int) blob.getSize());
        }
    }

    const auto& params = instance->getParameters();
    for (std::size_t pos = 0; pos + 7 <= size; pos += 7)
    {
        float value;
        std::memcpy (&value, data + pos + 2, sizeof (value));
        params[(data[pos] | (data[pos + 1] << 8)) % params.size()]->setValue (value);
        if ((data[pos + 6] & 1) != 0)
            Fuzzing::checkVst3Render (*instance, blockSize);
    }
    Fuzzing::checkVst3Render (*instance, blockSize);
    checkState();

    // Valid values again: nothing of the bad ones is left.
    for (auto* param : params)
        if (param->getName (64) != "Program")
            param->setValue (0.25f);
    Fuzzing::checkVst3Render (*instance, blockSize);
    checkState();
    return 0;
}
