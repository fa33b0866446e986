#include "presets/FactoryPreset.h"

namespace Tavi
{

// Placeholder until the factory bank lands: preset 0 only.
std::vector<FactoryPreset> makeFactoryBank()
{
    FactoryPreset p;
    p.name = defaultPresetName;
    p.category = "3D & Binaural";
    return { p };
}

const juce::StringArray& factoryCategories()
{
    static const juce::StringArray names { "3D & Binaural", "Mixing & Width", "Ambient & Cinema",
                                           "Rhythmic & Groove", "Rotary & FX" };
    return names;
}

juce::String factoryPresetName (const std::vector<FactoryPreset>& bank, int index)
{
    if (index >= 0 && index < (int) bank.size())
        return bank[(size_t) index].name;
    return defaultPresetName;
}

} // namespace Tavi
