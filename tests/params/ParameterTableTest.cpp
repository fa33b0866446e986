// The forms derived from the parameter table, held against the table itself: the host
// parameters, the raw cells and the settings snapshot, the LFO offsets, the CLAP ids, the preset
// records and the MIDI targets.

#include "formats/clap/ClapParamIds.h"
#include "modulation/MidiMapping.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tavi;

namespace
{
    juce::RangedAudioParameter& hostParameter (TaviAudioProcessor& p, int row)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[row]);
        EXPECT_NE (ranged, nullptr);
        return *ranged;
    }

    // A plain value for each row that no other row's default or test value shares.
    float distinctValue (const ParameterSpec& p, int row)
    {
        switch (p.type)
        {
            case ParameterType::choice: return (float) ((row + 1) % (int) p.choices.size());
            case ParameterType::toggle: return p.defaultValue > 0.5f ? 0.0f : 1.0f;
            case ParameterType::number: break;
        }
        const float step = p.step > 0.0f ? p.step : 0.001f;
        return p.start + std::round ((p.end - p.start) * (0.2f + 0.03f * (float) row) / step) * step;
    }
} // namespace

TEST (ParameterTable, HostParametersAreTheRowsInOrder)
{
    TaviAudioProcessor p;
    ASSERT_EQ (p.getParameters().size(), numParameters);

    for (int row = 0; row < numParameters; ++row)
    {
        const auto& spec = parameterTable[(size_t) row];
        SCOPED_TRACE (spec.id);
        auto& param = hostParameter (p, row);
        EXPECT_EQ (param.getParameterID(), spec.id);
        EXPECT_EQ (param.getName (100), spec.name);
        EXPECT_EQ (param.getLabel(), spec.unit);
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getDefaultValue()), spec.defaultValue);

        const auto& range = param.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, spec.start);
        EXPECT_FLOAT_EQ (range.end, spec.end);
        switch (spec.type)
        {
            case ParameterType::choice:
            {
                const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
                ASSERT_NE (choice, nullptr);
                ASSERT_EQ (choice->choices.size(), (int) spec.choices.size());
                for (int i = 0; i < choice->choices.size(); ++i)
                    EXPECT_EQ (choice->choices[i], spec.choices[(size_t) i]);
                break;
            }
            case ParameterType::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param), nullptr);
                break;
            case ParameterType::number:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&param), nullptr);
                EXPECT_FLOAT_EQ (range.interval, spec.step);
                EXPECT_FLOAT_EQ (range.skew, spec.skew);
                break;
        }
    }
}

TEST (ParameterTable, SnapshotFieldsComeFromTheirRowsCells)
{
    EXPECT_EQ (EngineSettings {}, defaultSettings()) << "the engine's own defaults are the table's";

    TaviAudioProcessor p;
    const auto fresh = p.makeEngineSettings();
    for (const auto& spec : parameterTable) // the cells hold the defaults snapped to the ranges' steps
        EXPECT_NEAR (fieldValue (fresh, spec), spec.defaultValue, 1.0e-6f) << spec.id;

    for (int row = 0; row < numParameters; ++row)
        p.setParameterPlain (parameterTable[(size_t) row].id, distinctValue (parameterTable[(size_t) row], row), false);

    const auto settings = p.makeEngineSettings();
    for (int row = 0; row < numParameters; ++row)
    {
        const auto& spec = parameterTable[(size_t) row];
        SCOPED_TRACE (spec.id);
        const float cell = p.parameters.getRawParameterValue (spec.id)->load();
        EXPECT_FLOAT_EQ (cell, distinctValue (spec, row));
        EXPECT_FLOAT_EQ (fieldValue (settings, spec), cell);
    }
}

TEST (ParameterTable, LfoOffsetsMoveEachKnobOverItsHostParametersTravel)
{
    // Checked through the host parameter's own range (JUCE's skew arithmetic), not the bank's.
    TaviAudioProcessor p;
    for (int row = 0; row < numParameters; ++row)
    {
        const auto& spec = parameterTable[(size_t) row];
        if (! spec.knob.has_value())
            continue;
        SCOPED_TRACE (spec.id);
        const auto& param = hostParameter (p, row);
        const bool sync = spec.knob->appliesTo (true);
        EXPECT_EQ (&knobParameter (spec.knob->slot, sync), &spec);

        for (const float offset : { -0.3f, 0.15f, 0.6f })
        {
            auto settings = defaultSettings();
            settings.sync = sync;
            const float before = param.convertTo0to1 (fieldValue (settings, spec));
            KnobLfoBank::applyOffset (settings, spec.knob->slot, offset);
            const float after = param.getNormalisableRange().convertTo0to1 (fieldValue (settings, spec));
            const float halfStep = spec.type == ParameterType::choice ? 0.5f / spec.end : 1.0e-4f;
            EXPECT_NEAR (after, juce::jlimit (0.0f, 1.0f, before + offset), halfStep) << offset;
        }
    }
}

TEST (ParameterTable, ClapIdsArePerRowAndHashedOtherwise)
{
    std::set<uint32_t> ids;
    for (const auto& spec : parameterTable)
    {
        EXPECT_EQ (Clap::clapParamIdFor (spec.id), spec.clapId) << spec.id;
        ids.insert (spec.clapId);
    }
    EXPECT_EQ (ids.size(), parameterTable.size());
    EXPECT_GE (Clap::clapParamIdFor ("headRoom"), 0x80000000u) << "a name outside the table";
}

TEST (ParameterTable, PresetsHoldEveryRowButBypass)
{
    std::vector<std::string> held;
    for (const auto& spec : parameterTable)
        if (spec.inPresets)
            held.push_back (spec.id);
    EXPECT_EQ (held, std::vector<std::string> (listenedParameterIds.begin(), listenedParameterIds.end()));
    EXPECT_FALSE (findParameter (ParamIDs::bypass)->inPresets);
    EXPECT_EQ (held.size() + 1, parameterTable.size());

    // A record starts from the table's defaults, so a row without a bank column keeps its default.
    FactoryPreset record;
    for (const auto& spec : parameterTable)
        EXPECT_FLOAT_EQ (record.valueOf (spec), spec.defaultValue) << spec.id;
    record.settings.bypass = true;
    EXPECT_EQ (record.valueOf (*findParameter (ParamIDs::bypass)), 0.0f) << "never read from a preset";
}

TEST (ParameterTable, EveryRowMidiMayDriveHasATarget)
{
    std::set<std::string> reached;
    for (int kind = firstValueKind; kind <= lastValueKind; ++kind)
        for (const bool sync : { false, true })
            reached.insert (midiValueParameter (kind, sync).id);
    for (const auto& toggle : midiToggles)
        reached.insert (toggle.parameterId);
    reached.insert (ParamIDs::mode); // one trigger per mode

    for (const auto& spec : parameterTable)
        EXPECT_EQ (reached.count (spec.id) > 0, spec.midi != MidiUse::none) << spec.id;
}
