// applyPresetXml on arbitrary text, and loadUserPreset on a preset file holding the same bytes.
// A refused text changes nothing; an accepted one leaves clamped values, and the preset it
// builds back applies again.

#include "FuzzSupport.h"

using namespace Tavi;

namespace
{
    constexpr const char* presetName = "Fuzzed";

    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void checkApplied (TaviAudioProcessor& p, bool accepted, const juce::MemoryBlock& before)
    {
        if (! accepted)
        {
            Fuzzing::check (stateOf (p) == before, "a refused preset changes nothing");
            return;
        }
        Fuzzing::check (! p.presets.presetModified.load(), "a loaded preset is not modified");
        Fuzzing::checkProcessor (p);
        Fuzzing::check (p.presets.applyPresetXml (p.presets.buildPresetXml(), false), "a built preset applies");
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 1100000);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    TaviAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    {
        const auto before = stateOf (p);
        const auto text = juce::String::createStringFromData (data, (int) size); // as files are read
        Fuzzing::checkAcceptedTree (readUntrustedXml (text));
        checkApplied (p, p.presets.applyPresetXml (text, true), before);
    }

    const auto folder = PresetManager::getUserPresetFolder(); // reading creates no folder: the harness makes it
    Fuzzing::check (folder.createDirectory().wasOk(), "preset folder made");
    const auto file = folder.getChildFile (juce::String (presetName) + ".tavipreset");
    Fuzzing::check (file.replaceWithData (data, size), "preset file written");
    {
        p.presets.loadFactoryPreset (3, false);
        const auto before = stateOf (p);
        const bool loaded = p.presets.loadUserPreset (presetName, false);
        checkApplied (p, loaded, before);
        const auto identity = p.presets.getIdentity();
        Fuzzing::check (loaded == (identity.isUserPreset && identity.userPresetName == presetName), "user preset fields");
    }
    file.deleteFile();
    return 0;
}
