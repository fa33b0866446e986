/*
 * Carries out the CLAP layer's preset, state and modulation requests on a TaviAudioProcessor.
 * Functions that take a processor first cast it with taviOf, and most of them refuse another type,
 * while restoreState falls back to the framework's own call. Preset files pass readPresetText and
 * isPresetDocument before they reach the processor, and a successful load ends with
 * announceChange.
 */
#include "formats/clap/ClapProcessorAdapter.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetNaming.h"
#include "presets/UntrustedXml.h"
#include "presets/UserFileReader.h"

#include <filesystem>

namespace Tavi::Clap::ProcessorAdapter
{

namespace
{
    TaviAudioProcessor* taviOf (juce::AudioProcessor& processor)
    {
        return dynamic_cast<TaviAudioProcessor*> (&processor);
    }

    // Only a regular file is read (a pipe or device would block), and only up to the cap.
    juce::String readPresetText (const juce::File& file)
    {
        juce::String text, reason;
        // The Tavi:: prefix is needed: without it the name would find this function instead of the
        // reader with the reason argument.
        if (file == juce::File() || ! Tavi::readPresetText (file, text, reason))
            return {};
        return text;
    }

    bool isPresetDocument (const juce::String& text)
    {
        // Looks at the root type only; the contents are left to the code that applies the preset.
        return text.isNotEmpty() && readUntrustedXml (text).hasType ("TaviState");
    }

    // A file that the browser lists: directly in the user preset folder, under its legal name.
    bool isListedUserPreset (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();
        return file.hasFileExtension (userPresetExtension) && legalPresetName (name) == name
            && presetFileIn (PresetManager::getUserPresetFolder(), name) == file;
    }

    void announceChange (TaviAudioProcessor& tavi)
    {
        // Called only after a load has succeeded, so a refused preset leaves the counter alone.
        tavi.stateVersion.fetch_add (1);
    }
} // namespace

std::vector<FactoryPresetEntry> factoryPresets()
{
    // The order matters: a preset's position here becomes its load key in preset discovery.
    std::vector<FactoryPresetEntry> entries;
    for (const auto& preset : makeFactoryBank())
        entries.push_back ({ preset.name, preset.category });
    return entries;
}

std::set<juce::String> favouritePresetKeys()
{
    return PresetManager::readFavouriteKeys();
}

juce::String factoryPresetKey (const juce::String& name)
{
    return PresetManager::factoryPresetKey (name);
}

juce::String userPresetKey (const juce::String& name)
{
    return PresetManager::userPresetKey (name);
}

juce::File userPresetFolder()
{
    return PresetManager::getUserPresetFolder();
}

const char* presetFileExtension()
{
    // Points into the constant itself, one character past the dot, so the caller has nothing to
    // free.
    return userPresetExtension + 1;
}

juce::String presetNameOfFile (const juce::File& file)
{
    if (! file.hasFileExtension (userPresetExtension) || ! isPresetDocument (readPresetText (file)))
        return {};
    return file.getFileNameWithoutExtension();
}

bool loadFactoryPreset (juce::AudioProcessor& processor, int index)
{
    auto* tavi = taviOf (processor);
    if (tavi == nullptr || index < 0 || index >= (int) tavi->presets.getFactoryBank().size())
        return false;

    tavi->presets.loadFactoryPreset (index, true);
    announceChange (*tavi);
    return true;
}

bool loadPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* tavi = taviOf (processor);
    if (tavi == nullptr)
        return false;

    const auto text = readPresetText (file);
    // Checked before the processor is touched, so an unsuitable file changes nothing.
    if (! isPresetDocument (text))
        return false;

    // A listed preset is loaded by name, as its own library entry; any other file has only its
    // text applied.
    if (isListedUserPreset (file))
    {
        if (! tavi->presets.loadUserPreset (file.getFileNameWithoutExtension(), true))
            return false;
    }
    else
    {
        if (! tavi->presets.applyPresetXml (text, true))
            return false;
        tavi->presets.presetModified = true;
    }

    announceChange (*tavi);
    return true;
}

bool restoreState (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (auto* tavi = taviOf (processor))
        return tavi->restoreStateInformation (data, sizeInBytes);
    // The framework call returns nothing, so success is all that can be reported here.
    processor.setStateInformation (data, sizeInBytes);
    return true;
}

bool restoreStateKeepingMidiMappings (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    auto* tavi = taviOf (processor);
    auto tree = readUntrustedXmlFromBinary (data, sizeInBytes);
    if (tavi == nullptr || ! tree.isValid())
        return restoreState (processor, data, sizeInBytes); // it refuses what it cannot read

    // Taken before the restore, which would otherwise replace the mappings that are to be kept.
    const auto current = tavi->midiTable.writeMappingsTree();
    // Runs backwards because removing a child moves the later ones down. With children A, M, M, B,
    // where M is the mappings type, it visits B, M, M, A and skips none.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (current.getType()))
            tree.removeChild (i, nullptr);
    tree.appendChild (current, nullptr);

    juce::MemoryBlock state;
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
    // The edited tree is packed back into the binary form, so it takes the same path and checks as
    // an ordinary restore.
    return tavi->restoreStateInformation (state.getData(), (int) state.getSize());
}

HostModulation* hostModulationOf (juce::AudioProcessor& processor)
{
    auto* tavi = taviOf (processor);
    // Points at a member of the processor, so it must not be used once the processor is gone.
    return tavi != nullptr ? &tavi->hostModulation : nullptr;
}

} // namespace Tavi::Clap::ProcessorAdapter
