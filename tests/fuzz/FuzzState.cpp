// setStateInformation on arbitrary bytes. Whatever the bytes, the processor keeps clamped
// values and renders finite audio, and its next saved state is a well-formed document that
// a fresh processor restores to the very same saved state.

#include "FuzzSupport.h"

using namespace Tavi;

namespace
{
    juce::String textOf (const juce::MemoryBlock& state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? xml->toString() : juce::String ("(unreadable)");
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 4600000);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    Fuzzing::checkAcceptedTree (readUntrustedXmlFromBinary (data, (int) size));

    TaviAudioProcessor restored;
    restored.prepareToPlay (48000.0, 256);
    restored.setStateInformation (data, (int) size);
    Fuzzing::checkProcessor (restored);

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);
    Fuzzing::checkSavedState (restored, saved);

    TaviAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    copy.getStateInformation (savedAgain);
    if (! (savedAgain == saved))
        Fuzzing::fail ("restore of a saved state saves the same state",
                       "\n" + textOf (saved) + "\n" + textOf (savedAgain));
    return 0;
}
