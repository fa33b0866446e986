/*
 * Lets tests compare a processor's state before and after an operation and read the difference
 * when a check fails. ProcessorSnapshot::of copies the state into plain values, so later changes
 * to the processor do not reach it. The PrintTo overloads give gtest readable output for the
 * snapshot and the types inside it.
 */
#pragma once

#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"

#include <array>
#include <ostream>

namespace juce
{
// gtest finds PrintTo by argument-dependent lookup, so each overload has to live in the namespace
// of its type.
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << '{' << a.joinIntoString ("|") << '}'; }
} // namespace juce

namespace Tavi
{
inline void PrintTo (const KnobLfoSlot& s, std::ostream* os)
{
    *os << "[enabled " << s.enabled << " shape " << s.shape << " rate " << s.rate << " depth " << s.depth
        << " bipolar " << s.bipolar << ']';
}
} // namespace Tavi

namespace Tavi::Testing
{

// Everything a failed preset operation must leave alone.
struct ProcessorSnapshot
{
    // Normalised values from 0 to 1, in the order of allParameterIds.
    std::array<float, numParameters> values {};
    std::array<KnobLfoSlot, numKnobSlots> slots {};
    std::array<bool, numKnobSlots> locks {};
    int presetIndex = 0;
    bool isUserPreset = false;
    juce::String userPresetName;
    bool presetModified = false;

    // Compares member by member, floats exactly, so even a rounding change in one parameter counts
    // as a difference.
    bool operator== (const ProcessorSnapshot&) const = default;

    static ProcessorSnapshot of (TaviAudioProcessor& p)
    {
        ProcessorSnapshot s;
        // Every listed id must exist in the processor, because the result of getParameter is used
        // without a null check.
        for (size_t i = 0; i < allParameterIds.size(); ++i)
            s.values[i] = p.parameters.getParameter (allParameterIds[i])->getValue();
        for (int i = 0; i < numKnobSlots; ++i)
            s.slots[(size_t) i] = p.lfoBank.getSlot (i);
        s.locks = p.knobLocks;
        s.presetIndex = p.presets.getIdentity().presetIndex;
        s.isUserPreset = p.presets.getIdentity().isUserPreset;
        s.userPresetName = p.presets.getIdentity().userPresetName;
        s.presetModified = p.presets.presetModified;
        return s;
    }
};

inline void PrintTo (const ProcessorSnapshot& s, std::ostream* os)
{
    *os << "values {";
    for (auto v : s.values)
        *os << ' ' << v;
    *os << " } slots {";
    for (const auto& slot : s.slots)
        PrintTo (slot, os);
    *os << " } locks {";
    for (auto l : s.locks)
        *os << ' ' << l;
    *os << " } preset " << s.presetIndex << ' ' << s.isUserPreset << " \"" << s.userPresetName << "\" modified "
        << s.presetModified;
}

// Converts the stored 0 to 1 value back to the parameter's own range.
inline float plainValue (TaviAudioProcessor& p, const char* id)
{
    auto* param = p.parameters.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

} // namespace Tavi::Testing
