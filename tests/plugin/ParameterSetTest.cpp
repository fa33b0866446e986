/*
 * Pins down the parameter list as hosts and saved sessions see it: ids, names, ranges, defaults
 * and order, compared with a table written out by hand. Further tests cover the conversion between
 * normalised and plain values, the sync rate table and the snapshot taken for the engine. Ids are
 * spelled as literals here, so renaming one in the plugin makes a test fail.
 */
#include "engine/SyncRateTable.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

using namespace Tavi;

namespace
{
    struct ParamCase
    {
        const char* id;
        const char* name;
        const char* label;
        float minimum, maximum, defaultPlain;
        int numSteps; // 0 = continuous
    };

    // Minimum, maximum and default are plain values. For choices they are indices: syncRate's
    // default 6 is "2 Bars", and 0 to 8 makes 9 steps.
    const ParamCase paramCases[] {
        { "mode", "Motion Mode", "", 0.0f, 5.0f, 0.0f, 6 },
        { "sync", "Tempo Sync", "", 0.0f, 1.0f, 1.0f, 2 },
        { "syncRate", "Sync Rate", "", 0.0f, 8.0f, 6.0f, 9 },
        { "freeHz", "Free Rate", "Hz", 0.05f, 12.0f, 0.25f, 0 },
        { "radius", "Radius", "", 0.0f, 1.0f, 0.78f, 0 },
        { "depth", "3D Depth", "", 0.0f, 1.0f, 0.74f, 0 },
        { "doppler", "Doppler", "", 0.0f, 1.0f, 0.24f, 0 },
        { "air", "Distance Air", "", 0.0f, 1.0f, 0.30f, 0 },
        { "monoBassHz", "Mono Bass", "Hz", 0.0f, 300.0f, 110.0f, 0 },
        { "mix", "Mix", "", 0.0f, 1.0f, 1.0f, 0 },
        { "dualMode", "Dual Mirror", "", 0.0f, 1.0f, 0.0f, 2 },
        { "reverseDir", "Reverse Direction", "", 0.0f, 1.0f, 0.0f, 2 },
        { "reactOn", "Audio Reactive", "", 0.0f, 1.0f, 0.0f, 2 },
        { "manualX", "Position X", "", -1.0f, 1.0f, 0.0f, 0 },
        { "manualY", "Position Y", "", -1.0f, 1.0f, 0.65f, 0 },
        { "bypass", "Bypass", "", 0.0f, 1.0f, 0.0f, 2 },
        { "headModel", "Head Model", "", 0.0f, 1.0f, 0.0f, 2 },
    };
} // namespace

TEST (ParameterSet, HostListHasSeventeenParametersInTableOrder)
{
    TaviAudioProcessor p;
    const auto& params = p.getParameters();
    // Both checks must stop the test, because the loop indexes the host's list by table row. The
    // literal count also catches a parameter added to table and processor together.
    ASSERT_EQ (params.size(), (int) std::size (paramCases));
    ASSERT_EQ (params.size(), 17);

    for (size_t i = 0; i < std::size (paramCases); ++i)
    {
        const auto& c = paramCases[i];
        SCOPED_TRACE (c.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), c.id);
        EXPECT_EQ (ranged->getName (100), c.name);
        EXPECT_EQ (ranged->getLabel(), c.label);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().start, c.minimum);
        EXPECT_FLOAT_EQ (ranged->getNormalisableRange().end, c.maximum);
        // Default and current value are checked separately: a new processor has to start at its
        // defaults, not merely declare them.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), c.defaultPlain, 1e-6f);
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), c.defaultPlain, 1e-6f);
        if (c.numSteps > 0)
            EXPECT_EQ (ranged->getNumSteps(), c.numSteps);
    }
}

TEST (ParameterSet, ChoiceLabelsAndSkewedRanges)
{
    TaviAudioProcessor p;
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("mode"));
    auto* rate = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("syncRate"));
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "ORBIT", "FIGURE-8", "PENDULUM", "DRIFT", "STEP", "MANUAL" }));
    EXPECT_EQ (rate->choices, juce::StringArray ({ "1/16", "1/8", "1/8T", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" }));

    auto* freeHz = p.parameters.getParameter ("freeHz");
    EXPECT_NEAR (freeHz->convertFrom0to1 (0.0f), 0.05f, 1e-6f);
    EXPECT_NEAR (freeHz->convertFrom0to1 (1.0f), 12.0f, 1e-6f);
    // The midpoint is 0.05 + 11.95 * 0.5^(1 / 0.35), about 1.7 Hz; a linear range would give 6.025
    // and fail the limit of 3.
    EXPECT_LT (freeHz->convertFrom0to1 (0.5f), 6.0f * 0.5f) << "skew 0.35 gives the low end most travel";

    auto* bass = p.parameters.getParameter ("monoBassHz");
    // Dividing by 300 and multiplying back can miss a whole number by a rounding error; snapping
    // to the step restores it.
    for (float hz : { 0.0f, 34.0f, 35.0f, 123.0f, 300.0f })
        EXPECT_FLOAT_EQ (bass->convertFrom0to1 (bass->convertTo0to1 (hz)), hz) << "whole numbers survive the 1 Hz step";
}

TEST (ParameterSet, SyncRateTable)
{
    // Cycles per quarter note, in the order of the syncRate labels: "1/8T" fits 3 into a quarter,
    // "1 Bar" is 1 / 4 = 0.25 and "8 Bars" is 1 / 32 = 0.03125.
    const double expected[] { 4.0, 2.0, 3.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125 };
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ (cyclesPerQuarter (i), expected[i]) << i;
    // An index outside the table gives the one-bar rate at both ends rather than the nearest
    // entry.
    EXPECT_DOUBLE_EQ (cyclesPerQuarter (-1), 0.25);
    EXPECT_DOUBLE_EQ (cyclesPerQuarter (9), 0.25);
}

TEST (ParameterSet, SnapshotRoundsChoicesAndSwitchesBooleans)
{
    TaviAudioProcessor p;
    // Takes plain values but sets them as a host does, normalised: mode 4 travels as 4 / 5 = 0.8
    // and has to come back as exactly 4.
    auto setPlain = [&p] (const char* id, float v) {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    };
    // Each value differs from its default, so a snapshot that ignored the change would fail;
    // bypass is left alone and must stay off.
    setPlain ("mode", 4.0f);
    setPlain ("syncRate", 2.0f);
    setPlain ("sync", 0.0f);
    setPlain ("dualMode", 1.0f);
    setPlain ("radius", 0.5f);
    const auto s = p.makeEngineSettings();
    EXPECT_EQ (s.mode, 4);
    EXPECT_EQ (s.syncRate, 2);
    EXPECT_FALSE (s.sync);
    EXPECT_TRUE (s.dualMode);
    EXPECT_FLOAT_EQ (s.radius, 0.5f);
    EXPECT_FALSE (s.bypass);
}
