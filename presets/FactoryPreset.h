#pragma once

#include "modulation/KnobLfoSlot.h"
#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace Tavi
{

// One built-in preset: a value for every parameter the presets hold (in its settings field;
// the others, such as bypass, keep their defaults there and are never read from a preset), and
// the seven LFO slots.
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    EngineSettings settings = defaultSettings();
    std::array<KnobLfoSlot, numKnobSlots> lfos {};

    // The preset's plain value of a parameter: the default for one the presets do not hold.
    float valueOf (const ParameterRow& p) const noexcept { return p.inPresets ? fieldValue (settings, p) : p.defaultValue; }
};

// The fallback name wherever an index lies outside the bank.
inline const char* const defaultPresetName = "Celestial 360 Orbit";

std::vector<FactoryPreset> makeFactoryBank();

// The five category names, in bank and browser order.
const juce::StringArray& factoryCategories();

juce::String factoryPresetName (const std::vector<FactoryPreset>& bank, int index);

} // namespace Tavi
