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
    // Indexes the host's list by table row, so it depends on both having the same order, which the
    // first test below checks through the ids.
    juce::RangedAudioParameter& hostParameter (TaviAudioProcessor& p, int row)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[row]);
        EXPECT_NE (ranged, nullptr);
        return *ranged;
    }

    // A plain value for each row that no other row's default or test value shares.
    float distinctValue (const ParameterRow& p, int row)
    {
        switch (p.type)
        {
            // Takes the choice after the row number and wraps at the end of the list: row 6 with 4
            // choices gives 7 % 4 = 3.
            case ParameterType::choice: return (float) ((row + 1) % (int) p.choices.size());
            // The opposite of the default, so a toggle that was never written is noticed.
            case ParameterType::toggle: return p.defaultValue > 0.5f ? 0.0f : 1.0f;
            case ParameterType::number: break;
        }
        // A step of 0 means a continuous range; a grid of 0.001 stands in so that the division
        // below is defined.
        const float step = p.step > 0.0f ? p.step : 0.001f;
        // Each row lands 3% further into its range, rounded to a whole step because the parameter
        // would snap it there anyway. For 0 to 1 in steps of 0.01, row 10 gives 0.2 + 0.3 = 0.5.
        // The fraction stays inside the range up to row 26, where it is 0.98.
        return p.start + std::round ((p.end - p.start) * (0.2f + 0.03f * (float) row) / step) * step;
    }
} // namespace

// Order matters as much as content, since the other tests find a row's host parameter by its
// index.
TEST (ParameterTable, HostParametersAreTheRowsInOrder)
{
    TaviAudioProcessor p;
    ASSERT_EQ (p.getParameters().size(), numParameters);

    for (int row = 0; row < numParameters; ++row)
    {
        const auto& entry = parameterTable[(size_t) row];
        SCOPED_TRACE (entry.id);
        auto& param = hostParameter (p, row);
        EXPECT_EQ (param.getParameterID(), entry.id);
        EXPECT_EQ (param.getName (100), entry.name);
        EXPECT_EQ (param.getLabel(), entry.unit);
        // The host's default is normalised to 0..1, so it is converted back to a plain value
        // before comparing.
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getDefaultValue()), entry.defaultValue);

        const auto& range = param.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, entry.start);
        EXPECT_FLOAT_EQ (range.end, entry.end);
        switch (entry.type)
        {
            case ParameterType::choice:
            {
                const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param);
                ASSERT_NE (choice, nullptr);
                // Stops the test on a length mismatch, as the loop below uses one index for both
                // lists.
                ASSERT_EQ (choice->choices.size(), (int) entry.choices.size());
                for (int i = 0; i < choice->choices.size(); ++i)
                    EXPECT_EQ (choice->choices[i], entry.choices[(size_t) i]);
                break;
            }
            case ParameterType::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param), nullptr);
                break;
            case ParameterType::number:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&param), nullptr);
                EXPECT_FLOAT_EQ (range.interval, entry.step);
                EXPECT_FLOAT_EQ (range.skew, entry.skew);
                break;
        }
    }
}

// Follows values from the parameter cells into the settings snapshot, first with the defaults and
// then with a test value in each row.
TEST (ParameterTable, SnapshotFieldsComeFromTheirRowsCells)
{
    EXPECT_EQ (EngineSettings {}, defaultSettings()) << "the engine's own defaults are the table's";

    TaviAudioProcessor p;
    const auto fresh = p.makeEngineSettings();
    for (const auto& entry : parameterTable) // the cells hold the defaults snapped to the ranges' steps
        EXPECT_NEAR (fieldValue (fresh, entry), entry.defaultValue, 1.0e-6f) << entry.id;

    // All rows are written before the snapshot is taken. A field read from another row's cell then
    // tends to show a value that differs from its own.
    for (int row = 0; row < numParameters; ++row)
        p.setParameterPlain (parameterTable[(size_t) row].id, distinctValue (parameterTable[(size_t) row], row), false);

    const auto settings = p.makeEngineSettings();
    for (int row = 0; row < numParameters; ++row)
    {
        const auto& entry = parameterTable[(size_t) row];
        SCOPED_TRACE (entry.id);
        const float cell = p.parameters.getRawParameterValue (entry.id)->load();
        // The cell has to hold the plain value, not the normalised one, and must not have been
        // moved by the range's snapping.
        EXPECT_FLOAT_EQ (cell, distinctValue (entry, row));
        EXPECT_FLOAT_EQ (fieldValue (settings, entry), cell);
    }
}

TEST (ParameterTable, LfoOffsetsMoveEachKnobOverItsHostParametersTravel)
{
    // Checked through the host parameter's own range (JUCE's skew arithmetic), not the bank's.
    TaviAudioProcessor p;
    for (int row = 0; row < numParameters; ++row)
    {
        const auto& entry = parameterTable[(size_t) row];
        if (! entry.knob.has_value())
            continue;
        SCOPED_TRACE (entry.id);
        const auto& param = hostParameter (p, row);
        // One knob slot can stand for different rows with sync on and off. The test uses sync on
        // if this row applies then, and sync off otherwise.
        const bool sync = entry.knob->appliesTo (true);
        // Compares addresses: the lookup must return this very table entry, not an equal copy.
        EXPECT_EQ (&knobParameter (entry.knob->slot, sync), &entry);

        // One move down, a small one up and one large enough to reach the end of many ranges: from
        // 0.7, an offset of 0.6 must stop at 1.0.
        for (const float offset : { -0.3f, 0.15f, 0.6f })
        {
            // Starts from the defaults for each offset, so the offsets do not add up.
            auto settings = defaultSettings();
            settings.sync = sync;
            const float before = param.convertTo0to1 (fieldValue (settings, entry));
            KnobLfoBank::applyOffset (settings, entry.knob->slot, offset);
            const float after = param.getNormalisableRange().convertTo0to1 (fieldValue (settings, entry));
            // A choice can only land on whole values, so rounding may miss the target by half a
            // step: with an end of 4, that is 0.5 / 4 = 0.125 of the travel.
            const float halfStep = entry.type == ParameterType::choice ? 0.5f / entry.end : 1.0e-4f;
            EXPECT_NEAR (after, juce::jlimit (0.0f, 1.0f, before + offset), halfStep) << offset;
        }
    }
}

TEST (ParameterTable, ClapIdsArePerRowAndHashedOtherwise)
{
    std::set<uint32_t> ids;
    for (const auto& entry : parameterTable)
    {
        EXPECT_EQ (Clap::clapParamIdFor (entry.id), entry.clapId) << entry.id;
        ids.insert (entry.clapId);
    }
    // The set drops duplicates, so equal sizes prove that no two rows share an id.
    EXPECT_EQ (ids.size(), parameterTable.size());
    EXPECT_GE (Clap::clapParamIdFor ("headRoom"), 0x80000000u) << "a name outside the table";
}

TEST (ParameterTable, PresetsHoldEveryRowButBypass)
{
    std::vector<std::string> held;
    for (const auto& entry : parameterTable)
        if (entry.inPresets)
            held.push_back (entry.id);
    // Compares the order as well as the ids.
    EXPECT_EQ (held, std::vector<std::string> (listenedParameterIds.begin(), listenedParameterIds.end()));
    EXPECT_FALSE (findParameter (ParamIDs::bypass)->inPresets);
    // Together with the check above, this makes bypass the one row left out.
    EXPECT_EQ (held.size() + 1, parameterTable.size());

    // A record starts from the table's defaults, so a row without a bank column keeps its default.
    FactoryPreset record;
    for (const auto& entry : parameterTable)
        EXPECT_FLOAT_EQ (record.valueOf (entry), entry.defaultValue) << entry.id;
    // Set to true so that the 0 expected below cannot simply be the field's own value.
    record.settings.bypass = true;
    EXPECT_EQ (record.valueOf (*findParameter (ParamIDs::bypass)), 0.0f) << "never read from a preset";
}

TEST (ParameterTable, EveryRowMidiMayDriveHasATarget)
{
    std::set<std::string> reached;
    // Asks for each kind with sync off and on, because the same kind may drive a different
    // parameter in each state.
    for (int kind = firstValueKind; kind <= lastValueKind; ++kind)
        for (const bool sync : { false, true })
            reached.insert (midiValueParameter (kind, sync).id);
    for (const auto& toggle : midiToggles)
        reached.insert (toggle.parameterId);
    reached.insert (ParamIDs::mode); // one trigger per mode

    // Works in both directions: a row marked for MIDI without a target fails, and so does a
    // reached row marked none.
    for (const auto& entry : parameterTable)
        EXPECT_EQ (reached.count (entry.id) > 0, entry.midi != MidiUse::none) << entry.id;
}
