#include "presets/PresetManager.h"
#include "modulation/KnobLfoTree.h"
#include "params/ParameterLayout.h"
#include "presets/PresetNaming.h"
#include "presets/UntrustedXml.h"

#include <algorithm>

namespace Tavi
{

namespace
{
    constexpr const char* userKeyPrefix = "user:";
    constexpr const char* factoryKeyPrefix = "factory:";
    constexpr const char* favouritesFileName = "favorites.txt";
    constexpr const char* lineEnd = "\r\n";

    juce::File createdFolder (const juce::File& folder)
    {
        folder.createDirectory();
        return folder;
    }

    // Every preset file operation goes through this: a refused name gives an invalid File.
    juce::File userPresetFile (const juce::String& legalName)
    {
        return presetFileIn (PresetManager::getUserPresetFolder(), legalName);
    }

    bool writeText (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithText (text, false, false, lineEnd);
    }

    void replaceChild (juce::ValueTree& parent, const juce::ValueTree& child)
    {
        parent.removeChild (parent.getChildWithName (child.getType()), nullptr);
        parent.appendChild (child, nullptr);
    }

    // Raises a flag for as long as it lives.
    struct ScopedFlag
    {
        explicit ScopedFlag (std::atomic<bool>& f) : flag (f) { flag = true; }
        ~ScopedFlag() { flag = false; }
        std::atomic<bool>& flag;
    };
} // namespace

PresetManager::PresetManager (ParameterWriter& p, KnobLfoBank& l, KnobLocks& k)
    : parameters (p), lfos (l), locks (k), factoryPresets (makeFactoryBank())
{
    loadFavourites();
}

//==============================================================================
PresetIdentity PresetManager::getIdentity() const
{
    const std::scoped_lock sl (identityLock);
    return identity;
}

void PresetManager::setIdentity (const PresetIdentity& newIdentity)
{
    const std::scoped_lock sl (identityLock);
    identity = newIdentity;
}

void PresetManager::makeUserPresetCurrent (const juce::String& name)
{
    {
        const std::scoped_lock sl (identityLock);
        identity.isUserPreset = true;
        identity.userPresetName = name;
    }
    presetModified = false;
}

juce::String PresetManager::getFactoryPresetName (int index) const
{
    return factoryPresetName (factoryPresets, index);
}

juce::String PresetManager::getCurrentPresetName() const
{
    const auto id = getIdentity();
    if (id.isUserPreset && id.userPresetName.isNotEmpty())
        return id.userPresetName;
    return getFactoryPresetName (id.presetIndex);
}

juce::String PresetManager::getCurrentPresetKey() const
{
    const auto id = getIdentity();
    if (id.isUserPreset && id.userPresetName.isNotEmpty())
        return userKeyPrefix + id.userPresetName;
    if (id.presetIndex >= 0 && id.presetIndex < (int) factoryPresets.size())
        return factoryKeyPrefix + factoryPresets[(size_t) id.presetIndex].name;
    return {};
}

void PresetManager::parameterChanged() noexcept
{
    if (! suppressModified.load())
        presetModified.store (true);
}

//==============================================================================
void PresetManager::loadFactoryPreset (int index, bool notify)
{
    if (factoryPresets.empty())
        return;

    index = std::clamp (index, 0, (int) factoryPresets.size() - 1);
    const auto& preset = factoryPresets[(size_t) index];

    setIdentity ({ index, false, {} });
    {
        const ScopedFlag loading (suppressModified);

        // Every parameter in table order; those the presets do not hold (bypass) go to their default.
        for (const auto& p : parameterTable)
            parameters.setParameterPlain (p.id, preset.valueOf (p), notify);

        for (int slot = 0; slot < numKnobSlots; ++slot)
            lfos.setSlot (slot, preset.lfos[(size_t) slot]);
        lfos.resetPhases();
    }
    presetModified = false;
}

void PresetManager::loadAdjacentFactoryPreset (int step, bool notify)
{
    const int n = (int) factoryPresets.size();
    if (n > 0)
        loadFactoryPreset (((getIdentity().presetIndex + step) % n + n) % n, notify);
}

bool PresetManager::applyPresetXml (const juce::String& xmlText, bool notify)
{
    const auto tree = readUntrustedXml (xmlText);
    if (! tree.isValid() || ! tree.hasType (parameterStateType))
        return false;

    {
        const ScopedFlag loading (suppressModified);
        for (const auto& child : tree)
        {
            if (! child.hasType ("PARAM"))
                continue;
            const auto id = child.getProperty ("id").toString();
            if (id.isNotEmpty())
                parameters.setParameterPlain (id, (float) static_cast<double> (child.getProperty ("value", 0.0)), notify);
        }

        readLfoTree (lfos, tree.getChildWithName ("KnobLfos"));
        locks = readLocksTree (tree.getChildWithName ("KnobLocks"));
    }
    presetModified = false;
    return true;
}

bool PresetManager::loadUserPreset (const juce::String& name, bool notify)
{
    const auto legalName = legalPresetName (name);
    const auto file = userPresetFile (legalName);
    if (file == juce::File())
        return false;

    const auto text = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    if (text.isEmpty() || ! applyPresetXml (text, notify))
        return false;

    makeUserPresetCurrent (legalName);
    return true;
}

juce::String PresetManager::buildPresetXml()
{
    auto tree = parameters.copyParameterState();
    replaceChild (tree, writeLfoTree (lfos));
    replaceChild (tree, writeLocksTree (locks));

    if (const auto xml = tree.createXml())
        return xml->toString();
    return {};
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    // legalPresetName gives a name that is its own legal form, so the file is named by it.
    const auto safeName = legalPresetName (name);
    if (safeName.isEmpty())
        return false;

    const auto text = buildPresetXml();
    const auto file = userPresetFile (safeName);
    if (file == juce::File() || text.isEmpty())
        return false;

    if (! writeText (file, text))
        return false;

    makeUserPresetCurrent (safeName);
    return true;
}

juce::String PresetManager::suggestUserPresetName() const
{
    const auto id = getIdentity();
    const auto base = (id.isUserPreset && id.userPresetName.isNotEmpty()) ? id.userPresetName
                                                                         : getFactoryPresetName (id.presetIndex);
    juce::StringArray taken;
    for (const auto& preset : listUserPresets())
        taken.add (preset.name);
    return suggestPresetName (base, taken);
}

juce::String PresetManager::saveAsNewUserPreset (bool addToFavourites)
{
    const auto name = legalPresetName (suggestUserPresetName()); // the name saveUserPreset makes current
    if (! saveUserPreset (name))
        return {};

    if (addToFavourites)
    {
        favourites.insert (userKeyPrefix + name);
        saveFavourites();
    }
    return name;
}

bool PresetManager::deleteUserPreset (const juce::String& name)
{
    const auto safeName = legalPresetName (name);
    const auto file = userPresetFile (safeName);
    if (safeName.isEmpty() || file == juce::File())
        return false;

    const bool deleted = file.deleteFile();

    favourites.erase (userKeyPrefix + safeName);
    saveFavourites();

    if (deleted)
    {
        bool wasCurrent = false;
        {
            const std::scoped_lock sl (identityLock);
            wasCurrent = identity.isUserPreset && identity.userPresetName == safeName;
            if (wasCurrent)
            {
                identity.isUserPreset = false;
                identity.userPresetName.clear();
            }
        }
        if (wasCurrent)
            presetModified = true;
    }
    return deleted;
}

std::vector<UserPresetInfo> PresetManager::listUserPresets() const
{
    auto files = getUserPresetFolder().findChildFiles (juce::File::findFiles, false,
                                                       juce::String ("*") + userPresetExtension);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });

    std::vector<UserPresetInfo> presets;
    presets.reserve ((size_t) files.size());
    for (const auto& file : files)
        presets.push_back ({ file.getFileNameWithoutExtension(), file });
    return presets;
}

//==============================================================================
void PresetManager::loadFavourites()
{
    favourites.clear();
    const auto file = getAppDataFolder().getChildFile (favouritesFileName);
    if (! file.existsAsFile())
        return;

    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
        if (const auto key = line.trim(); key.isNotEmpty())
            favourites.insert (key);
}

void PresetManager::saveFavourites()
{
    juce::String text;
    for (const auto& key : favourites)
        text << key << "\n";
    writeText (getAppDataFolder().getChildFile (favouritesFileName), text);
}

bool PresetManager::toggleFavourite (const juce::String& key)
{
    if (key.isEmpty())
        return false;

    bool nowFavourite = true;
    if (favourites.erase (key) > 0)
        nowFavourite = false;
    else
        favourites.insert (key);

    saveFavourites();
    return nowFavourite;
}

juce::File PresetManager::getAppDataFolder()
{
    return createdFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Tobrel")
                              .getChildFile ("Tavi"));
}

juce::File PresetManager::getUserPresetFolder()
{
    return createdFolder (getAppDataFolder().getChildFile ("UserPresets"));
}

} // namespace Tavi
