/*
 * Formats the user preset library for the shell, as plain names or as a JSON object. Both forms
 * walk the manager's list in the order it gives and change nothing.
 */
#include "tools/presets/PresetListing.h"

namespace Tavi::Tools
{

juce::String presetListText (const PresetManager& presets)
{
    juce::String out;
    for (const auto& preset : presets.listUserPresets())
        out << preset.name << "\n";
    return out;
}

juce::String presetListJson (const PresetManager& presets)
{
    juce::Array<juce::var> list;
    for (const auto& preset : presets.listUserPresets())
    {
        // The unique_ptr holds the object until release () passes it to the var, which counts
        // references and frees it.
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("name", preset.name);
        entry->setProperty ("file", preset.file.getFullPathName());
        entry->setProperty ("favourite", presets.isFavourite (PresetManager::userPresetKey (preset.name)));
        list.add (juce::var (entry.release()));
    }

    // These are the raw favourite keys, so they can include factory presets and user presets whose
    // file is gone, which the list above cannot show.
    juce::Array<juce::var> favourites;
    for (const auto& key : presets.getFavourites())
        favourites.add (key);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("folder", PresetManager::getUserPresetFolder().getFullPathName());
    root->setProperty ("presets", list);
    root->setProperty ("favourites", favourites);
    return juce::JSON::toString (juce::var (root.release())) + "\n";
}

} // namespace Tavi::Tools
