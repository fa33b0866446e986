#pragma once

#include "engine/EngineSettings.h"
#include "engine/SyncRateTable.h"
#include "engine/Trajectories.h"
#include "params/KnobSlot.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Tavi
{

inline constexpr std::array<const char*, numMotionModes> modeLabels { "ORBIT", "FIGURE-8", "PENDULUM", "DRIFT", "STEP",
                                                                       "MANUAL" };

inline constexpr std::array<const char*, numHeadModels> headModelLabels { "Classic", "Binaural" };

enum class ParameterType { choice, toggle, number };

// The EngineSettings field a parameter feeds: a whole number for a choice, a switch for a
// toggle, a number for a float parameter.
struct EngineField
{
    constexpr EngineField (int EngineSettings::*f) noexcept : index (f) {}
    constexpr EngineField (bool EngineSettings::*f) noexcept : onOff (f) {}
    constexpr EngineField (float EngineSettings::*f) noexcept : number (f) {}

    int EngineSettings::*index = nullptr;
    bool EngineSettings::*onOff = nullptr;
    float EngineSettings::*number = nullptr;
};

// How MIDI may drive a parameter: as a continuous value, as a toggle, or one trigger per choice.
enum class MidiUse { none, value, toggle, choice };

// Which knob moves a parameter (its LFO slot and its MIDI knob target). The speed knob moves
// syncRate while sync is on and freeHz while it is off.
struct KnobUse
{
    enum class When { always, synced, free };

    KnobSlot slot;
    When when = When::always;

    constexpr bool appliesTo (bool sync) const noexcept
    {
        return when == When::always || (when == When::synced) == sync;
    }
};

// One parameter: everything the layout, the raw-value cache, the settings snapshot, the LFO
// offsets, the CLAP ids and the preset records are derived from. Values are plain (unnormalised).
struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterType type;
    float start, end, step, skew; // a choice runs 0 .. labels - 1, a toggle 0 .. 1
    float defaultValue;
    const char* unit;
    std::span<const char* const> choices;
    std::uint32_t clapId; // the host's CLAP parameter id: never renumbered, never reused
    std::optional<KnobUse> knob;
    MidiUse midi;
    bool inPresets; // presets hold it, and changing it marks the current preset modified
    EngineField field;

    constexpr ParameterRow movedByKnob (KnobSlot slot, KnobUse::When when = KnobUse::When::always) const noexcept
    {
        auto p = *this;
        p.knob = KnobUse { slot, when };
        p.midi = MidiUse::value;
        return p;
    }

    constexpr ParameterRow drivenByMidi (MidiUse use) const noexcept
    {
        auto p = *this;
        p.midi = use;
        return p;
    }

    constexpr ParameterRow outsidePresets() const noexcept
    {
        auto p = *this;
        p.inPresets = false;
        return p;
    }
};

namespace TableRows
{
    struct Range
    {
        float start, end, step, skew = 1.0f;
    };

    constexpr ParameterRow choice (const char* id, const char* name, std::span<const char* const> labels, int defaultIndex,
                                    std::uint32_t clapId, int EngineSettings::*field) noexcept
    {
        return { id, name, ParameterType::choice, 0.0f, (float) labels.size() - 1.0f, 1.0f, 1.0f, (float) defaultIndex, "",
                 labels, clapId, std::nullopt, MidiUse::none, true, field };
    }

    constexpr ParameterRow toggle (const char* id, const char* name, bool defaultOn, std::uint32_t clapId,
                                    bool EngineSettings::*field) noexcept
    {
        return { id, name, ParameterType::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, "", {}, clapId,
                 std::nullopt, MidiUse::none, true, field };
    }

    constexpr ParameterRow number (const char* id, const char* name, Range r, float defaultValue, const char* unit,
                                    std::uint32_t clapId, float EngineSettings::*field) noexcept
    {
        return { id, name, ParameterType::number, r.start, r.end, r.step, r.skew, defaultValue, unit, {}, clapId,
                 std::nullopt, MidiUse::none, true, field };
    }

    inline constexpr Range unit { 0.0f, 1.0f, 0.001f };
    inline constexpr Range position { -1.0f, 1.0f, 0.001f };
    using When = KnobUse::When;
} // namespace TableRows

// The parameters, in creation order (also the host's order). A new parameter is one row here
// (with the next unused CLAP id), its EngineSettings field and its use in the engine.
inline constexpr std::array parameterTable = [] {
    using namespace TableRows;
    using S = EngineSettings;
    return std::array {
        choice ("mode", "Motion Mode", modeLabels, 0, 1, &S::mode).drivenByMidi (MidiUse::choice),
        toggle ("sync", "Tempo Sync", true, 2, &S::sync).drivenByMidi (MidiUse::toggle),
        choice ("syncRate", "Sync Rate", syncRateLabels, 6, 3, &S::syncRate).movedByKnob (KnobSlot::Rate, When::synced),
        number ("freeHz", "Free Rate", { 0.05f, 12.0f, 0.01f, 0.35f }, 0.25f, "Hz", 4, &S::freeHz)
            .movedByKnob (KnobSlot::Rate, When::free),
        number ("radius", "Radius", unit, 0.78f, "", 5, &S::radius).movedByKnob (KnobSlot::Radius),
        number ("depth", "3D Depth", unit, 0.74f, "", 6, &S::depth).movedByKnob (KnobSlot::Depth),
        number ("doppler", "Doppler", unit, 0.24f, "", 7, &S::doppler).movedByKnob (KnobSlot::Doppler),
        number ("air", "Distance Air", unit, 0.30f, "", 8, &S::air).movedByKnob (KnobSlot::Air),
        number ("monoBassHz", "Mono Bass", { 0.0f, 300.0f, 1.0f, 0.75f }, 110.0f, "Hz", 9, &S::monoBassHz)
            .movedByKnob (KnobSlot::MonoBass),
        number ("mix", "Mix", unit, 1.0f, "", 10, &S::mix).movedByKnob (KnobSlot::Mix),
        toggle ("dualMode", "Dual Mirror", false, 11, &S::dualMode).drivenByMidi (MidiUse::toggle),
        toggle ("reverseDir", "Reverse Direction", false, 12, &S::reverseDir).drivenByMidi (MidiUse::toggle),
        toggle ("reactOn", "Audio Reactive", false, 13, &S::reactOn).drivenByMidi (MidiUse::toggle),
        number ("manualX", "Position X", position, 0.0f, "", 14, &S::manualX).drivenByMidi (MidiUse::value),
        number ("manualY", "Position Y", position, 0.65f, "", 15, &S::manualY).drivenByMidi (MidiUse::value),
        toggle ("bypass", "Bypass", false, 16, &S::bypass).drivenByMidi (MidiUse::toggle).outsidePresets(),
        choice ("headModel", "Head Model", headModelLabels, 0, 17, &S::headModel),
    };
}();

inline constexpr int numParameters = (int) parameterTable.size();

// The row of a parameter ID, or -1.
constexpr int parameterIndex (std::string_view id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterTable[(size_t) i].id)
            return i;
    return -1;
}

constexpr const ParameterRow* findParameter (std::string_view id) noexcept
{
    const int i = parameterIndex (id);
    return i >= 0 ? &parameterTable[(size_t) i] : nullptr;
}

namespace Detail
{
    void parameterIdNotInTheTable(); // never defined: reaching it in a constant expression stops the build

    consteval const char* tableId (const char* id)
    {
        if (parameterIndex (id) < 0)
            parameterIdNotInTheTable();
        return id;
    }

    constexpr size_t rowCount (bool (*predicate) (const ParameterRow&)) noexcept
    {
        size_t n = 0;
        for (const auto& p : parameterTable)
            n += predicate (p) ? 1u : 0u;
        return n;
    }

    template <size_t count>
    constexpr std::array<const char*, count> idsWhere (bool (*predicate) (const ParameterRow&)) noexcept
    {
        std::array<const char*, count> ids {};
        size_t n = 0;
        for (const auto& p : parameterTable)
            if (predicate (p))
                ids[n++] = p.id;
        return ids;
    }

    constexpr bool always (const ParameterRow&) noexcept { return true; }
    constexpr bool inPresets (const ParameterRow& p) noexcept { return p.inPresets; }
} // namespace Detail

// The IDs the code names; each is checked against the table when compiled.
namespace ParamIDs
{
    inline constexpr const char* mode = Detail::tableId ("mode");
    inline constexpr const char* sync = Detail::tableId ("sync");
    inline constexpr const char* syncRate = Detail::tableId ("syncRate");
    inline constexpr const char* freeHz = Detail::tableId ("freeHz");
    inline constexpr const char* radius = Detail::tableId ("radius");
    inline constexpr const char* depth = Detail::tableId ("depth");
    inline constexpr const char* doppler = Detail::tableId ("doppler");
    inline constexpr const char* air = Detail::tableId ("air");
    inline constexpr const char* monoBassHz = Detail::tableId ("monoBassHz");
    inline constexpr const char* mix = Detail::tableId ("mix");
    inline constexpr const char* dualMode = Detail::tableId ("dualMode");
    inline constexpr const char* reverseDir = Detail::tableId ("reverseDir");
    inline constexpr const char* reactOn = Detail::tableId ("reactOn");
    inline constexpr const char* manualX = Detail::tableId ("manualX");
    inline constexpr const char* manualY = Detail::tableId ("manualY");
    inline constexpr const char* bypass = Detail::tableId ("bypass");
    inline constexpr const char* headModel = Detail::tableId ("headModel");
} // namespace ParamIDs

// Every ID in table order.
inline constexpr auto allParameterIds = Detail::idsWhere<parameterTable.size()> (Detail::always);

// The IDs whose changes mark the current preset modified: those the presets hold.
inline constexpr auto listenedParameterIds =
    Detail::idsWhere<Detail::rowCount (Detail::inPresets)> (Detail::inPresets);

namespace Detail
{
    // The row a knob moves, by slot and state of sync (0 where none does: checked below).
    constexpr auto knobRows() noexcept
    {
        std::array<std::array<std::size_t, 2>, numKnobSlots> rows {};
        for (std::size_t slot = 0; slot < rows.size(); ++slot)
            for (const bool sync : { false, true })
                for (std::size_t i = 0; i < parameterTable.size(); ++i)
                    if (const auto& p = parameterTable[i]; p.knob.has_value() && p.knob->slot == (KnobSlot) slot && p.knob->appliesTo (sync))
                    {
                        rows[slot][sync ? 1 : 0] = i;
                        break;
                    }
        return rows;
    }
    inline constexpr auto knobRowTable = knobRows();
} // namespace Detail

// The parameter a knob moves, given the state of sync.
constexpr const ParameterRow& knobParameter (KnobSlot slot, bool sync) noexcept
{
    const auto s = static_cast<std::size_t> (slot);
    return s < Detail::knobRowTable.size() ? parameterTable[Detail::knobRowTable[s][sync ? 1 : 0]] : parameterTable.front();
}

namespace Detail
{
    constexpr bool everyKnobMovesOneParameter() noexcept
    {
        for (int slot = 0; slot < numKnobSlots; ++slot)
            for (const bool sync : { false, true })
            {
                int n = 0;
                for (const auto& p : parameterTable)
                    n += (p.knob.has_value() && p.knob->slot == (KnobSlot) slot && p.knob->appliesTo (sync)) ? 1 : 0;
                if (n != 1)
                    return false;
            }
        return true;
    }

    constexpr bool fieldsMatchTypes() noexcept
    {
        for (const auto& p : parameterTable)
        {
            const int fields = (p.field.index != nullptr) + (p.field.onOff != nullptr) + (p.field.number != nullptr);
            const bool matches = (p.type == ParameterType::choice && p.field.index != nullptr)
                              || (p.type == ParameterType::toggle && p.field.onOff != nullptr)
                              || (p.type == ParameterType::number && p.field.number != nullptr);
            if (fields != 1 || ! matches)
                return false;
        }
        return true;
    }

    constexpr bool fieldsAreDistinct() noexcept
    {
        for (size_t i = 0; i < parameterTable.size(); ++i)
            for (size_t j = i + 1; j < parameterTable.size(); ++j)
            {
                const auto& a = parameterTable[i].field;
                const auto& b = parameterTable[j].field;
                if ((a.index != nullptr && a.index == b.index) || (a.onOff != nullptr && a.onOff == b.onOff)
                    || (a.number != nullptr && a.number == b.number))
                    return false;
            }
        return true;
    }

    constexpr bool clapIdsAreUnique() noexcept
    {
        for (size_t i = 0; i < parameterTable.size(); ++i)
            for (size_t j = i + 1; j < parameterTable.size(); ++j)
                if (parameterTable[i].clapId == parameterTable[j].clapId)
                    return false;
        for (const auto& p : parameterTable)
            if (p.clapId == 0 || p.clapId >= 0x80000000u) // the top half is for ids hashed from names
                return false;
        return true;
    }
} // namespace Detail

static_assert (Detail::everyKnobMovesOneParameter(), "each knob moves exactly one parameter for each state of sync");
static_assert (Detail::fieldsMatchTypes(), "each parameter feeds one EngineSettings field of its type");
static_assert (Detail::fieldsAreDistinct(), "no two parameters feed the same field");
static_assert (Detail::clapIdsAreUnique(), "CLAP ids are unique, not 0, and below the hashed ids");

//==============================================================================
// Plain values and EngineSettings fields.

// Stores a plain value into the parameter's field: a choice as its nearest index (halves away
// from zero), a toggle as on above 0.5, a number as it is.
inline void setField (EngineSettings& s, const ParameterRow& p, float plain) noexcept
{
    switch (p.type)
    {
        case ParameterType::choice: s.*(p.field.index) = (int) std::lround (plain); break;
        case ParameterType::toggle: s.*(p.field.onOff) = plain > 0.5f; break;
        case ParameterType::number: s.*(p.field.number) = plain; break;
    }
}

// The plain value of the parameter's field: a choice's index, a toggle's 1 or 0, a number.
constexpr float fieldValue (const EngineSettings& s, const ParameterRow& p) noexcept
{
    switch (p.type)
    {
        case ParameterType::choice: return (float) (s.*(p.field.index));
        case ParameterType::toggle: return s.*(p.field.onOff) ? 1.0f : 0.0f;
        case ParameterType::number: return s.*(p.field.number);
    }
    return 0.0f;
}

// Every field at its parameter's default.
inline EngineSettings defaultSettings() noexcept
{
    EngineSettings s;
    for (const auto& p : parameterTable)
        setField (s, p, p.defaultValue);
    return s;
}

} // namespace Tavi
