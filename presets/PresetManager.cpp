#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

// Placeholder until the preset manager lands.

void TaviAudioProcessor::setParameterPlain (const juce::String& id, float plainValue, bool notify)
{
    auto* param = parameters.getParameter (id);
    if (param == nullptr)
        return;
    const auto normalised = param->convertTo0to1 (plainValue);
    if (notify)
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
    }
    else
    {
        param->setValue (normalised);
        if (auto* cell = parameters.getRawParameterValue (id))
            cell->store (param->convertFrom0to1 (normalised));
    }
}

void TaviAudioProcessor::loadFactoryPreset (int, bool) {}
bool TaviAudioProcessor::loadUserPreset (const juce::String&, bool) { return false; }
bool TaviAudioProcessor::applyPresetXml (const juce::String&, bool) { return false; }
juce::String TaviAudioProcessor::buildPresetXml() { return {}; }
bool TaviAudioProcessor::saveUserPreset (const juce::String&) { return false; }
juce::String TaviAudioProcessor::suggestUserPresetName() { return {}; }
juce::String TaviAudioProcessor::saveAsNewUserPreset (bool) { return {}; }
bool TaviAudioProcessor::deleteUserPreset (const juce::String&) { return false; }
std::vector<UserPresetInfo> TaviAudioProcessor::listUserPresets() const { return {}; }
juce::String TaviAudioProcessor::getCurrentPresetName() const { return factoryPresetName (factoryPresets, presetIndex); }
juce::String TaviAudioProcessor::getCurrentPresetKey() const { return {}; }
void TaviAudioProcessor::loadFavourites() {}
void TaviAudioProcessor::saveFavourites() {}
bool TaviAudioProcessor::toggleFavourite (const juce::String&) { return false; }
juce::File TaviAudioProcessor::getAppDataFolder() { return {}; }
juce::File TaviAudioProcessor::getUserPresetFolder() { return {}; }

} // namespace Tavi
