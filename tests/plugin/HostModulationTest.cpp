/*
 * Checks the offsets a host lays over parameters: set() stores one per parameter index, and
 * applyTo() adds it to a settings snapshot while the parameter keeps its own value. The tests take
 * a snapshot from makeEngineSettings(), apply the offsets and compare plain values, starting from
 * a new processor at its defaults. An offset stays in force until clear(), so a fresh snapshot is
 * taken for each applyTo(); reusing one would add the offset twice.
 */
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tavi::Testing
{

namespace
{
    // Offsets are addressed by position in the processor's parameter list, not by id. The id has
    // to exist, since the lookup's result is dereferenced at once.
    int indexOf (TaviAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getParameter (id)->getParameterIndex();
    }
} // namespace

TEST (HostModulation, OffsetsAreFractionsOfTheRangeAddedToTheSnapshotAndClamped)
{
    TaviAudioProcessor processor;
    auto& modulation = processor.hostModulation;

    struct Case
    {
        const char* id;
        float offset;
        float EngineSettings::* field;
        float expected; // from the defaults
    };
    // Expected is the default plus offset times range width, then clamped. monoBassHz: 110 - 0.2 *
    // 300 = 50. manualX has a range 2 wide: 0 + 0.25 * 2 = 0.5. manualY: 0.65 - 2 = -1.35, which
    // stops at -1.
    const Case cases[] {
        { ParamIDs::radius, 0.1f, &EngineSettings::radius, 0.88f },
        { ParamIDs::radius, 0.5f, &EngineSettings::radius, 1.0f },           // clamped at the top
        { ParamIDs::mix, -3.0f, &EngineSettings::mix, 0.0f },                // the offset itself is clamped to -1
        { ParamIDs::freeHz, 0.1f, &EngineSettings::freeHz, 0.25f + 1.195f }, // linear in Hz, not along the skew
        { ParamIDs::monoBassHz, -0.2f, &EngineSettings::monoBassHz, 50.0f },
        { ParamIDs::manualX, 0.25f, &EngineSettings::manualX, 0.5f },        // range -1 ... 1
        { ParamIDs::manualY, -1.0f, &EngineSettings::manualY, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.offset));
        modulation.clear();
        const int index = indexOf (processor, c.id);
        ASSERT_TRUE (modulation.isTarget (index));
        modulation.set (index, c.offset);
        EXPECT_FLOAT_EQ (modulation.get (index), std::clamp (c.offset, -1.0f, 1.0f));

        auto settings = processor.makeEngineSettings();
        modulation.applyTo (settings);
        EXPECT_NEAR (settings.*(c.field), c.expected, 1e-5f);
        EXPECT_NEAR (processor.makeEngineSettings().*(c.field), EngineSettings {}.*(c.field), 1e-6f)
            << "the parameter itself is untouched";
    }

    modulation.set (indexOf (processor, ParamIDs::radius), std::nanf (""));
    EXPECT_FLOAT_EQ (modulation.get (indexOf (processor, ParamIDs::radius)), 0.0f) << "not a number changes nothing";
}

TEST (HostModulation, SwitchesAndChoicesAreNoTargets)
{
    TaviAudioProcessor processor;
    for (const auto* id : { ParamIDs::mode, ParamIDs::sync, ParamIDs::syncRate, ParamIDs::dualMode,
                            ParamIDs::reverseDir, ParamIDs::reactOn, ParamIDs::bypass })
    {
        const int index = indexOf (processor, id);
        EXPECT_FALSE (processor.hostModulation.isTarget (index)) << id;
        processor.hostModulation.set (index, 0.7f);
        EXPECT_EQ (processor.hostModulation.get (index), 0.0f) << id;
    }
    // The indices just outside the list, one at each end, must be answered with false as well.
    EXPECT_FALSE (processor.hostModulation.isTarget (-1));
    EXPECT_FALSE (processor.hostModulation.isTarget (numParameters));
}

TEST (HostModulation, AddsUpWithTheKnobLfoInBlockOrder)
{
    TaviAudioProcessor processor;
    processor.hostModulation.set (indexOf (processor, ParamIDs::depth), -0.2f);

    // The block adds the host's offset, then the LFO's.
    auto settings = processor.makeEngineSettings();
    // The range of depth is 1 wide, so the fraction -0.2 is also the plain change: 0.74 - 0.2 +
    // 0.05 = 0.59, far from both clamps.
    processor.hostModulation.applyTo (settings);
    KnobLfoBank::applyOffset (settings, KnobSlot::Depth, 0.05f);
    EXPECT_NEAR (settings.depth, 0.74f - 0.2f + 0.05f, 1e-6f);

    processor.hostModulation.clear();
    settings = processor.makeEngineSettings();
    processor.hostModulation.applyTo (settings);
    EXPECT_FLOAT_EQ (settings.depth, 0.74f);
}

} // namespace Tavi::Testing
