#include "plugin/TaviAudioProcessor.h"
#include "plugin/UntrustedXml.h"
#include "presets/PresetNaming.h"

#include <algorithm>
#include <cmath>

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
        return presetFileIn (TaviAudioProcessor::getUserPresetFolder(), legalName);
    }

    bool writeText (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithText (text, false, false, lineEnd);
    }

    juce::ValueTree makeLocksTree (const std::array<bool, numKnobSlots>& locks)
    {
        juce::ValueTree tree ("KnobLocks");
        for (int i = 0; i < numKnobSlots; ++i)
            tree.setProperty ("k" + juce::String (i), locks[(size_t) i], nullptr);
        return tree;
    }

    void replaceChild (juce::ValueTree& parent, const juce::ValueTree& child)
    {
        parent.removeChild (parent.getChildWithName (child.getType()), nullptr);
        parent.appendChild (child, nullptr);
    }
} // namespace

void TaviAudioProcessor::setParameterPlain (const juce::String& id, float plainValue, bool notify)
{
    // A value that is not a number cannot be clamped into the range: it changes nothing.
    auto* param = parameters.getParameter (id);
    if (param == nullptr || std::isnan (plainValue))
        return;

    const auto normalised = param->convertTo0to1 (plainValue);
    if (notify)
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
        return;
    }

    param->setValue (normalised);
    const auto plain = param->convertFrom0to1 (normalised);
    if (auto* cell = parameters.getRawParameterValue (id))
        cell->store (plain);

    // A silent set does not reach the tree by itself; without this the next saved state would
    // still hold the old value. The tree belongs to the message thread: a host that changes
    // programs from another thread gets the raw cells only.
    const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        if (auto child = parameters.state.getChildWithProperty ("id", id); child.isValid())
            child.setProperty ("value", plain, nullptr);
}

void TaviAudioProcessor::loadFactoryPreset (int index, bool notify)
{
    if (factoryPresets.empty())
        return;

    index = std::clamp (index, 0, (int) factoryPresets.size() - 1);
    const auto& preset = factoryPresets[(size_t) index];

    presetIndex = index;
    isUserPreset = false;
    userPresetName.clear();
    suppressModified = true;

    const auto onOff = [] (bool b) { return b ? 1.0f : 0.0f; };
    setParameterPlain (ParamIDs::mode, (float) preset.mode, notify);
    setParameterPlain (ParamIDs::sync, onOff (preset.sync), notify);
    setParameterPlain (ParamIDs::syncRate, (float) preset.syncRate, notify);
    setParameterPlain (ParamIDs::freeHz, preset.freeHz, notify);
    setParameterPlain (ParamIDs::radius, preset.radius, notify);
    setParameterPlain (ParamIDs::depth, preset.depth, notify);
    setParameterPlain (ParamIDs::doppler, preset.doppler, notify);
    setParameterPlain (ParamIDs::air, preset.air, notify);
    setParameterPlain (ParamIDs::monoBassHz, preset.monoBassHz, notify);
    setParameterPlain (ParamIDs::mix, preset.mix, notify);
    setParameterPlain (ParamIDs::dualMode, onOff (preset.dualMode), notify);
    setParameterPlain (ParamIDs::reverseDir, onOff (preset.reverseDir), notify);
    setParameterPlain (ParamIDs::reactOn, onOff (preset.reactOn), notify);
    setParameterPlain (ParamIDs::manualX, preset.manualX, notify);
    setParameterPlain (ParamIDs::manualY, preset.manualY, notify);
    setParameterPlain (ParamIDs::bypass, 0.0f, notify);

    for (int slot = 0; slot < numKnobSlots; ++slot)
        lfoBank.setSlot (slot, preset.lfos[(size_t) slot]);
    lfoBank.resetPhases();

    suppressModified = false;
    presetModified = false;
}

bool TaviAudioProcessor::applyPresetXml (const juce::String& xmlText, bool notify)
{
    const auto tree = readUntrustedXml (xmlText);
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return false;

    suppressModified = true;

    for (const auto& child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;
        const auto id = child.getProperty ("id").toString();
        if (id.isNotEmpty())
            setParameterPlain (id, (float) static_cast<double> (child.getProperty ("value", 0.0)), notify);
    }

    readLfoTree (tree.getChildWithName ("KnobLfos"));

    const auto locks = tree.getChildWithName ("KnobLocks");
    for (int i = 0; i < numKnobSlots; ++i)
        knobLocks[(size_t) i] = locks.isValid() && (bool) locks.getProperty ("k" + juce::String (i), false);

    suppressModified = false;
    presetModified = false;
    return true;
}

bool TaviAudioProcessor::loadUserPreset (const juce::String& name, bool notify)
{
    const auto legalName = legalPresetName (name);
    const auto file = userPresetFile (legalName);
    if (file == juce::File())
        return false;

    const auto text = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    if (text.isEmpty() || ! applyPresetXml (text, notify))
        return false;

    isUserPreset = true;
    userPresetName = legalName;
    presetModified = false;
    return true;
}

juce::String TaviAudioProcessor::buildPresetXml()
{
    auto tree = copyParameterState();
    replaceChild (tree, writeLfoTree());
    replaceChild (tree, makeLocksTree (knobLocks));

    if (const auto xml = tree.createXml())
        return xml->toString();
    return {};
}

bool TaviAudioProcessor::saveUserPreset (const juce::String& name)
{
    const auto safeName = legalPresetName (name);
    if (safeName.isEmpty())
        return false;

    const auto text = buildPresetXml();
    const auto file = userPresetFile (legalPresetName (safeName));
    if (file == juce::File() || text.isEmpty())
        return false;

    if (! writeText (file, text))
        return false;

    isUserPreset = true;
    userPresetName = safeName;
    presetModified = false;
    return true;
}

juce::String TaviAudioProcessor::suggestUserPresetName()
{
    const auto base = (isUserPreset && userPresetName.isNotEmpty()) ? userPresetName
                                                                    : factoryPresetName (factoryPresets, presetIndex);
    juce::StringArray taken;
    for (const auto& preset : listUserPresets())
        taken.add (preset.name);
    return suggestPresetName (base, taken);
}

juce::String TaviAudioProcessor::saveAsNewUserPreset (bool addToFavourites)
{
    if (! saveUserPreset (suggestUserPresetName()))
        return {};

    if (addToFavourites)
    {
        favourites.insert (userKeyPrefix + userPresetName);
        saveFavourites();
    }
    return userPresetName;
}

bool TaviAudioProcessor::deleteUserPreset (const juce::String& name)
{
    const auto safeName = legalPresetName (name);
    const auto fileName = legalPresetName (safeName);
    const auto file = userPresetFile (fileName);
    if (fileName.isEmpty() || file == juce::File())
        return false;

    const bool deleted = file.deleteFile();

    favourites.erase (userKeyPrefix + fileName);
    saveFavourites();

    if (deleted && isUserPreset && userPresetName == safeName)
    {
        isUserPreset = false;
        userPresetName.clear();
        presetModified = true;
    }
    return deleted;
}

std::vector<UserPresetInfo> TaviAudioProcessor::listUserPresets() const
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

juce::String TaviAudioProcessor::getCurrentPresetName() const
{
    if (isUserPreset && userPresetName.isNotEmpty())
        return userPresetName;
    return factoryPresetName (factoryPresets, presetIndex);
}

juce::String TaviAudioProcessor::getCurrentPresetKey() const
{
    if (isUserPreset && userPresetName.isNotEmpty())
        return userKeyPrefix + userPresetName;
    if (presetIndex >= 0 && presetIndex < (int) factoryPresets.size())
        return factoryKeyPrefix + factoryPresets[(size_t) presetIndex].name;
    return {};
}

void TaviAudioProcessor::loadFavourites()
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

void TaviAudioProcessor::saveFavourites()
{
    juce::String text;
    for (const auto& key : favourites)
        text << key << "\n";
    writeText (getAppDataFolder().getChildFile (favouritesFileName), text);
}

bool TaviAudioProcessor::toggleFavourite (const juce::String& key)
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

juce::File TaviAudioProcessor::getAppDataFolder()
{
    return createdFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Tobrel")
                              .getChildFile ("Tavi"));
}

juce::File TaviAudioProcessor::getUserPresetFolder()
{
    return createdFolder (getAppDataFolder().getChildFile ("UserPresets"));
}

} // namespace Tavi
