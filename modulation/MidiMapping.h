#pragma once

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace Tavi
{

enum class MidiSource : int { Controller = 0, Note = 1, PitchBend = 2 };

// Kinds 1..9 are triggers (fired on a rising edge), 10..18 continuous values.
enum class MidiTargetKind : int
{
    None = 0,
    PreviousPreset = 1,
    NextPreset = 2,
    Mutate = 3,
    BypassToggle = 4,
    Mode = 5,
    SyncToggle = 6,
    DualToggle = 7,
    DirectionToggle = 8,
    ReactToggle = 9,
    Rate = 10,
    Radius = 11,
    Depth = 12,
    Doppler = 13,
    Air = 14,
    MonoBass = 15,
    Mix = 16,
    PositionX = 17,
    PositionY = 18
};

constexpr int firstValueKind = (int) MidiTargetKind::Rate;
constexpr int lastValueKind = (int) MidiTargetKind::PositionY;
constexpr int numValueKinds = lastValueKind - firstValueKind + 1;

constexpr bool isValueKind (int kind) noexcept { return kind >= firstValueKind && kind <= lastValueKind; }

// What a mapping drives: the kind, and the mode index for kind Mode (0 otherwise).
struct MidiTarget
{
    int kind = 0;
    int sub = 0;

    bool operator== (const MidiTarget&) const = default;
};

// The target of the knob of a KnobSlot.
constexpr MidiTarget knobTarget (int slot) noexcept { return { firstValueKind + slot, 0 }; }

static_assert ((int) MidiTargetKind::Mix == firstValueKind + (int) KnobSlot::Mix, "the knob targets follow the knob slots");
static_assert ((int) MidiTargetKind::PositionX == firstValueKind + numKnobSlots);

// The parameter a continuous target moves: the knob's (the speed knob's follows sync), or the
// field position.
constexpr const ParameterRow& midiValueParameter (int kind, bool sync) noexcept
{
    const int index = kind - firstValueKind;
    if (index < numKnobSlots)
        return knobParameter ((KnobSlot) index, sync);
    return *findParameter (kind == (int) MidiTargetKind::PositionX ? ParamIDs::manualX : ParamIDs::manualY);
}

// One entry of the mapping table.
struct MidiMapping
{
    bool active = false;
    int source = 0;  // MidiSource
    int channel = 0; // 1..16; 0 or below listens on every channel
    int number = 0;  // controller or note number; unused for pitch bend
    bool invert = false;
    int kind = 0; // MidiTargetKind
    int sub = 0;
    int lastValue = -1;
    std::uint32_t lastTriggerMs = 0;

    MidiTarget target() const noexcept { return { kind, sub }; }
};

// The table holds at most this many mappings.
constexpr int maxMidiMappings = 64;
using MidiMappingEntries = std::array<MidiMapping, maxMidiMappings>;

// Bits of the pending trigger set.
namespace MidiTriggerBits
{
    inline constexpr std::uint32_t previousPreset = 0x1;
    inline constexpr std::uint32_t nextPreset = 0x2;
    inline constexpr std::uint32_t mutate = 0x4;
    inline constexpr std::uint32_t bypassToggle = 0x8;
    inline constexpr std::uint32_t firstMode = 0x10; // shifted left by the mode index
    inline constexpr std::uint32_t syncToggle = 0x400;
    inline constexpr std::uint32_t dualToggle = 0x800;
    inline constexpr std::uint32_t directionToggle = 0x1000;
    inline constexpr std::uint32_t reactToggle = 0x2000;
    inline constexpr std::uint32_t learned = 0x4000;

    inline constexpr std::uint32_t allModes = ((1u << numMotionModes) - 1u) * firstMode;
    inline constexpr std::uint32_t allOthers = previousPreset | nextPreset | mutate | bypassToggle | syncToggle
                                             | dualToggle | directionToggle | reactToggle | learned;
} // namespace MidiTriggerBits

static_assert ((MidiTriggerBits::allModes & MidiTriggerBits::allOthers) == 0,
               "one trigger bit per motion mode, clear of every other trigger");

// The switch each toggle trigger flips, by its bit.
struct MidiToggle
{
    std::uint32_t bit;
    const char* parameterId;
};

inline constexpr std::array<MidiToggle, 5> midiToggles { {
    { MidiTriggerBits::bypassToggle, ParamIDs::bypass },
    { MidiTriggerBits::syncToggle, ParamIDs::sync },
    { MidiTriggerBits::dualToggle, ParamIDs::dualMode },
    { MidiTriggerBits::directionToggle, ParamIDs::reverseDir },
    { MidiTriggerBits::reactToggle, ParamIDs::reactOn },
} };

namespace Detail
{
    constexpr bool midiTargetsMatchTheTable() noexcept
    {
        for (const auto& t : midiToggles)
            if (findParameter (t.parameterId)->midi != MidiUse::toggle)
                return false;
        for (int kind = firstValueKind; kind <= lastValueKind; ++kind)
            for (const bool sync : { false, true })
                if (midiValueParameter (kind, sync).midi != MidiUse::value)
                    return false;
        const auto& mode = *findParameter (ParamIDs::mode);
        return mode.midi == MidiUse::choice && (int) mode.choices.size() == numMotionModes;
    }
} // namespace Detail

static_assert (Detail::midiTargetsMatchTheTable(), "every MIDI target moves a parameter the table lets MIDI drive");

// The label the MIDI map overlay shows for a target; empty for None and unknown kinds.
inline juce::String midiTargetLabel (MidiTarget target)
{
    switch ((MidiTargetKind) target.kind)
    {
        case MidiTargetKind::PreviousPreset: return "Previous Preset";
        case MidiTargetKind::NextPreset: return "Next Preset";
        case MidiTargetKind::Mutate: return "Mutate";
        case MidiTargetKind::BypassToggle: return "Bypass / Active";
        case MidiTargetKind::Mode:
            return juce::isPositiveAndBelow (target.sub, (int) modeLabels.size())
                       ? juce::String ("Mode: ") + modeLabels[(size_t) target.sub]
                       : juce::String ("Mode: ");
        case MidiTargetKind::SyncToggle: return "Sync / Free";
        case MidiTargetKind::DualToggle: return "Single / Dual";
        case MidiTargetKind::DirectionToggle: return "Direction CW / CCW";
        case MidiTargetKind::ReactToggle: return "Audio React";
        case MidiTargetKind::Rate: return "Speed";
        case MidiTargetKind::Radius: return "Radius";
        case MidiTargetKind::Depth: return "3D Depth";
        case MidiTargetKind::Doppler: return "Doppler";
        case MidiTargetKind::Air: return "Distance Air";
        case MidiTargetKind::MonoBass: return "Mono Bass";
        case MidiTargetKind::Mix: return "Mix";
        case MidiTargetKind::PositionX: return "Radar Position X";
        case MidiTargetKind::PositionY: return "Radar Position Y";
        case MidiTargetKind::None: break;
    }
    return {};
}

} // namespace Tavi
