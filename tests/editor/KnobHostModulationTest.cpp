/*
 * Puts a host offset into the processor's hostModulation, refreshes a knob through setLfoDisplay,
 * then checks the arc's angles and the rendered pixels. Knobs and offsets meet in the fixture's
 * one processor, so an offset reaches the knob that was built with the same parameter id. An
 * offset stays in force until hostModulation.clear, so the tests clear it and refresh the knob
 * before they measure again.
 */
#include "EditorTestSupport.h"
#include "editor/KnobGraphic.h"
#include "editor/TaviKnob.h"
#include "plugin/TaviAudioProcessor.h"

using namespace Tavi;
using Theme::TaviKnob;

namespace
{
// The ring shows a host's modulation of the knob's parameter the way it shows the knob LFO.
class KnobHostModulationTest : public EditorTest::ThemedTest
{
protected:
    TaviAudioProcessor processor;

    std::unique_ptr<TaviKnob> makeKnob (const char* id, double value)
    {
        auto knob = std::make_unique<TaviKnob> ("KNOB", processor.parameters, id);
        knob->setSize (104, 106);
        knob->getSlider().setValue (value, juce::sendNotificationSync);
        return knob;
    }

    void modulate (const char* id, float offset)
    {
        // Offsets are stored by parameter index, so id must name an existing parameter.
        processor.hostModulation.set (processor.parameters.getParameter (id)->getParameterIndex(), offset);
    }

    static float proportionAt (TaviKnob& knob, double value)
    {
        return (float) knob.getSlider().valueToProportionOfLength (value);
    }
};
} // namespace

TEST_F (KnobHostModulationTest, TheRingFollowsTheHostsModulationAndTheLfoOnTop)
{
    auto radius = makeKnob (ParamIDs::radius, 0.5);
    auto freeRate = makeKnob (ParamIDs::freeHz, 0.25);
    auto syncRate = makeKnob (ParamIDs::syncRate, 6);

    struct Case
    {
        const char* name;
        TaviKnob& knob;
        const char* id;
        float hostOffset;
        float lfoOffset;
        float modulatedProportion;
    };
    // Offsets are fractions of the parameter's range: 0.5 + 0.1 + 0.15 gives 0.75, and 0.1 of the
    // 0.05 to 12 Hz range is 1.195 Hz. The sync rate stays at 0.75, the place of its value 6,
    // despite an offset of 0.5.
    const Case cases[] {
        { "host only", *radius, ParamIDs::radius, -0.2f, 0.0f, 0.3f },
        { "host and LFO add up", *radius, ParamIDs::radius, 0.1f, 0.15f, 0.75f },
        { "clamped at the end stop", *radius, ParamIDs::radius, 0.8f, 0.0f, 1.0f },
        // The host's amount is linear in Hz; the ring shows where that lands on the skewed travel.
        { "skewed range", *freeRate, ParamIDs::freeHz, 0.1f, 0.0f, proportionAt (*freeRate, 0.25 + 1.195) },
        { "not modulatable", *syncRate, ParamIDs::syncRate, 0.5f, 0.0f, 0.75f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.hostModulation.clear();
        modulate (c.id, c.hostOffset);
        c.knob.setLfoDisplay (c.lfoOffset != 0.0f, 0, c.lfoOffset);
        const auto arc = c.knob.getLfoArc();
        EXPECT_NEAR (arc.modulatedAngle, Theme::knobAngle (c.modulatedProportion), 1e-4f);
        // Modulation moves only the far end of the arc; the base end stays at the slider's own
        // value.
        EXPECT_NEAR (arc.baseAngle, Theme::knobAngle (proportionAt (c.knob, c.knob.getSlider().getValue())), 1e-6f);
    }
}

TEST_F (KnobHostModulationTest, TheRingIsDrawnWhileModulatedAndGoesWhenItEnds)
{
    auto knob = makeKnob (ParamIDs::mix, 0.8);
    juce::Component row;
    row.setSize (104, 106);
    row.addAndMakeVisible (*knob);

    knob->setLfoDisplay (false, 0, 0.0f);
    const auto plain = EditorTest::snapshot (row, "knob-unmodulated");

    modulate (ParamIDs::mix, -0.5f);
    // The LFO arguments stay off and zero throughout, so the ring can come only from the host's
    // offset.
    knob->setLfoDisplay (false, 0, 0.0f);
    EXPECT_TRUE (knob->getLfoArc().showsArc);
    const auto modulated = EditorTest::snapshot (row, "knob-host-modulated");
    EXPECT_GT (EditorTest::coverage (modulated), EditorTest::coverage (plain));

    processor.hostModulation.clear();
    knob->setLfoDisplay (false, 0, 0.0f);
    const auto ended = EditorTest::snapshot (row, "knob-modulation-ended");
    EXPECT_EQ (EditorTest::coverage (ended), EditorTest::coverage (plain));
}
