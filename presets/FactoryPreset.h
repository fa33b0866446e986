#pragma once

#include "modulation/KnobLfoSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace Tavi
{

// One built-in preset: a value for every parameter but bypass, and the seven LFO slots.
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    int mode = 0;
    bool sync = true;
    int syncRate = 6;
    float freeHz = 0.25f;
    float radius = 0.78f;
    float depth = 0.74f;
    float doppler = 0.24f;
    float air = 0.30f;
    float monoBassHz = 110.0f;
    float mix = 1.0f;
    bool dualMode = false;
    bool reverseDir = false;
    bool reactOn = false;
    float manualX = 0.0f;
    float manualY = 0.65f;
    std::array<KnobLfoSlot, numKnobSlots> lfos {};
};

// The fallback name wherever an index lies outside the bank.
inline const char* const defaultPresetName = "Celestial 360 Orbit";

std::vector<FactoryPreset> makeFactoryBank();

// The five category names, in bank and browser order.
const juce::StringArray& factoryCategories();

juce::String factoryPresetName (const std::vector<FactoryPreset>& bank, int index);

} // namespace Tavi
