/*
 * Pins the factory bank: its order and names, the LFO slots of chosen records, and how the records
 * fit the parameters of a processor. Some checks read the bank directly; those that need ranges,
 * defaults or modulation build a TaviAudioProcessor and compare it with the bank it holds.
 * presetValues turns a record into pairs of parameter ID and plain value, so that one loop can go
 * through its settings. Record numbers are part of what is tested, so moving or inserting a record
 * breaks the expected sets.
 */
#include "plugin/TaviAudioProcessor.h"
#include "presets/FactoryPreset.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tavi;

namespace
{
    std::set<int> presetsWhere (const std::vector<FactoryPreset>& bank, auto&& predicate)
    {
        std::set<int> result;
        for (int i = 0; i < (int) bank.size(); ++i)
            if (predicate (bank[(size_t) i]))
                result.insert (i);
        return result;
    }

    // Every value of a record, by parameter ID (bypass is not part of a preset).
    std::vector<std::pair<const char*, float>> presetValues (const FactoryPreset& p)
    {
        using namespace ParamIDs;
        const auto& s = p.settings;
        // Switches become 1 or 0 and choices their index, the plain form convertTo0to1 takes. sync
        // is qualified because the bare name also fits the POSIX function sync().
        return { { mode, (float) s.mode }, { ParamIDs::sync, s.sync ? 1.0f : 0.0f }, { syncRate, (float) s.syncRate },
                 { freeHz, s.freeHz }, { radius, s.radius }, { depth, s.depth }, { doppler, s.doppler },
                 { air, s.air }, { monoBassHz, s.monoBassHz }, { mix, s.mix },
                 { dualMode, s.dualMode ? 1.0f : 0.0f }, { reverseDir, s.reverseDir ? 1.0f : 0.0f },
                 { reactOn, s.reactOn ? 1.0f : 0.0f }, { manualX, s.manualX }, { manualY, s.manualY } };
    }
} // namespace

TEST (FactoryBank, FortyRecordsEightPerCategoryInOrder)
{
    const auto bank = makeFactoryBank();
    const auto& categories = factoryCategories();
    ASSERT_EQ (bank.size(), 40u);
    ASSERT_EQ (categories, juce::StringArray ({ "3D & Binaural", "Mixing & Width", "Ambient & Cinema",
                                                "Rhythmic & Groove", "Rotary & FX" }));

    std::set<juce::String> names;
    for (int i = 0; i < 40; ++i)
    {
        // Integer division gives the block of eight: records 0 to 7 are category 0, record 24 is
        // 24 / 8 = 3, record 39 is 4.
        EXPECT_EQ (bank[(size_t) i].category, categories[i / 8]) << "record " << i;
        names.insert (bank[(size_t) i].name);
    }
    // Duplicates collapse in the set, so 40 left means all names differ. Preset keys such as
    // "factory:Celestial 360 Orbit" tell records apart by name alone.
    EXPECT_EQ (names.size(), 40u);

    EXPECT_EQ (bank.front().name, "Celestial 360 Orbit");
    EXPECT_EQ (bank[24].name, "1/8 Hat Teleporter");
    EXPECT_EQ (bank.back().name, "Portal Time-Warp");
}

TEST (FactoryBank, NameLookupFallsBackOutsideTheBank)
{
    const auto bank = makeFactoryBank();
    EXPECT_EQ (factoryPresetName (bank, 39), "Portal Time-Warp");
    for (const int index : { -1, 40, 99 })
        EXPECT_EQ (factoryPresetName (bank, index), "Celestial 360 Orbit") << index;
    // An empty bank has no first record to fall back on, so here the name cannot come from the
    // bank.
    EXPECT_EQ (factoryPresetName ({}, 0), "Celestial 360 Orbit");

    TaviAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 40);
    EXPECT_EQ (processor.getProgramName (7), "Pendulum Head-Halo");
    EXPECT_EQ (processor.getProgramName (99), "Celestial 360 Orbit");
}

TEST (FactoryBank, LfoSlotsOfEveryRecord)
{
    const auto bank = makeFactoryBank();
    const KnobLfoSlot disabled {};

    // A slot that is off must equal the default one in every field, so left-over values in an
    // unused slot fail.
    for (size_t i = 0; i < bank.size(); ++i)
        for (const auto& slot : bank[i].lfos)
            EXPECT_TRUE (slot.enabled || slot == disabled) << "record " << i;

    const auto enabledCount = [] (const FactoryPreset& p)
    { return std::count_if (p.lfos.begin(), p.lfos.end(), [] (const auto& s) { return s.enabled; }); };

    EXPECT_EQ (presetsWhere (bank, [&] (const auto& p) { return enabledCount (p) == 0; }), (std::set<int> { 3, 4, 11 }));
    EXPECT_EQ (presetsWhere (bank, [] (const auto& p)
                             { return std::any_of (p.lfos.begin(), p.lfos.end(), [] (const auto& s) { return s.enabled && ! s.bipolar; }); }),
               (std::set<int> { 19, 39 }));
    EXPECT_EQ (presetsWhere (bank, [] (const auto& p) { return p.lfos[(size_t) KnobSlot::Rate].enabled; }),
               (std::set<int> { 17, 21, 29, 31, 32, 34, 35, 37, 39 }));
    EXPECT_TRUE (presetsWhere (bank, [] (const auto& p) { return p.lfos[(size_t) KnobSlot::MonoBass].enabled; }).empty());

    const auto& first = bank.front().lfos;
    // The last field is bipolar. It is false for the Rate slot of record 39 below, which is why 39
    // is in the unipolar set above.
    EXPECT_EQ (first[(size_t) KnobSlot::Radius], (KnobLfoSlot { true, (int) LfoShape::SmoothRandom, 7, 0.34f, true }));
    EXPECT_EQ (first[(size_t) KnobSlot::Air], (KnobLfoSlot { true, (int) LfoShape::Sine, 8, 0.28f, true }));
    EXPECT_EQ (bank[39].lfos[(size_t) KnobSlot::Rate], (KnobLfoSlot { true, (int) LfoShape::Saw, 6, 0.72f, false }));
    EXPECT_EQ (bank[31].lfos[(size_t) KnobSlot::Radius], (KnobLfoSlot { true, (int) LfoShape::SampleHold, 1, 0.56f, true }));

}

TEST (FactoryBank, RecordValuesLieInsideTheParameterRanges)
{
    TaviAudioProcessor processor;
    for (const auto& preset : processor.presets.getFactoryBank())
        for (const auto& [id, value] : presetValues (preset))
        {
            const auto* param = processor.parameters.getParameter (id);
            ASSERT_NE (param, nullptr) << id;
            // Converting to 0..1 clamps to the range and snaps to the step, so a value outside the
            // range or between steps comes back changed.
            EXPECT_NEAR (param->convertFrom0to1 (param->convertTo0to1 (value)), value, 1e-4f) << preset.name << " " << id;
        }
}

TEST (FactoryBank, FirstRecordIsTheParameterDefaults)
{
    TaviAudioProcessor processor;
    const auto& first = processor.presets.getFactoryBank().front();
    for (const auto& [id, value] : presetValues (first))
    {
        const auto* param = processor.parameters.getParameter (id);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), value) << id;
    }

    // A new processor takes the first record's LFO slots; disabled slots output nothing.
    for (int slot = 0; slot < numKnobSlots; ++slot)
    {
        EXPECT_EQ (processor.lfoBank.getSlot (slot), first.lfos[(size_t) slot]) << slot;
        // Holds for the enabled slots as well, Radius and Air, because no block has been processed
        // yet.
        EXPECT_EQ (processor.lfoBank.getOutput (slot), 0.0f);
    }
}

TEST (FactoryBank, FirstRecordsLfosModulateTheSnapshot)
{
    TaviAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 40 blocks of 512 samples are 20480, about 0.43 s at 48 kHz, which gives the LFOs time to
    // leave their start value.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    // Read after the blocks, so an LFO that wrote into its parameter would show in plain below.
    const auto plain = processor.makeEngineSettings();
    auto modulated = plain;
    processor.lfoBank.applyToSnapshot (modulated);

    // Radius (smooth random) and air (sine) move; every other field keeps its parameter value.
    EXPECT_GT (std::abs (modulated.radius - plain.radius), 1e-4f);
    EXPECT_GT (std::abs (modulated.air - plain.air), 1e-3f);
    // Compared exactly: the output is added to 0.3 and held to 0..1, so an output below -0.3 would
    // give 0.
    EXPECT_EQ (modulated.air, std::clamp (plain.air + processor.lfoBank.getOutput ((int) KnobSlot::Air), 0.0f, 1.0f));
    EXPECT_EQ (modulated.syncRate, plain.syncRate);
    EXPECT_EQ (modulated.freeHz, plain.freeHz);
    EXPECT_EQ (modulated.depth, plain.depth);
    EXPECT_EQ (modulated.doppler, plain.doppler);
    EXPECT_EQ (modulated.monoBassHz, plain.monoBassHz);
    EXPECT_EQ (modulated.mix, plain.mix);

    // The parameters themselves are not modulated.
    EXPECT_FLOAT_EQ (plain.radius, 0.78f);
    EXPECT_FLOAT_EQ (plain.air, 0.3f);
}
