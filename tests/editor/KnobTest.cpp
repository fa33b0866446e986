/*
 * Tests the knob family from the inside out: tick and body graphics as plain functions, then
 * TaviKnob bound to a processor parameter, then the parameterless StandaloneKnob and the icon
 * buttons. TaviKnob tests drive the component by calling its mouse handlers, setLfoDisplay and
 * menu result handler directly, then read back text, geometry, arc and callbacks. Each TaviKnob
 * test makes its knobs on the fixture's processor, which outlives them. Snapshot tests render
 * components or bare graphics and check coverage, single pixels or a stored golden image.
 */
#include "EditorTestSupport.h"
#include "editor/KnobGraphic.h"
#include "editor/StandaloneKnob.h"
#include "editor/TaviIconButton.h"
#include "editor/TaviKnob.h"
#include "plugin/TaviAudioProcessor.h"

#include <set>

using namespace Tavi;
using Theme::TaviKnob;

namespace
{
    struct MenuEntry
    {
        int id;
        juce::String text;
        bool ticked;
        bool header;
    };

    // Flattens a menu into a list that tests can index. Separators are dropped but section headers
    // are kept, so entry 0 of a knob's menu is its title and the counts below include it.
    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator)
                entries.push_back ({ item.itemID, item.text, item.isTicked, item.isSectionHeader });
        }
        return entries;
    }

    int litCount (const std::vector<Theme::KnobTick>& ticks)
    {
        return (int) std::count_if (ticks.begin(), ticks.end(), [] (auto& t) { return t.lit; });
    }
} // namespace

TEST (KnobGraphic, TickCountChangesAtFiftySixPixels)
{
    // Both layouts keep five major ticks: 21 ticks have one every fifth, 17 have one every fourth.
    // The size is compared unrounded, so 55.9 already gets the smaller set.
    struct Case { float size; size_t ticks; int majors; };
    for (const auto& c : { Case { 56.0f, 21, 5 }, Case { 55.9f, 17, 5 }, Case { 120.0f, 21, 5 }, Case { 30.0f, 17, 5 } })
    {
        const auto ticks = Theme::knobTicks (c.size, 0.5f);
        ASSERT_EQ (ticks.size(), c.ticks) << c.size;
        EXPECT_EQ (std::count_if (ticks.begin(), ticks.end(), [] (auto& t) { return t.major; }), c.majors) << c.size;
        // The ticks sweep from -135 to +135 degrees, here in radians. The last angle has a looser
        // tolerance than the first.
        EXPECT_NEAR (ticks.front().angle, -2.3561945f, 1e-6f);
        EXPECT_NEAR (ticks.back().angle, 2.3561945f, 1e-5f);
        EXPECT_FLOAT_EQ (ticks.front().outerRadius, 0.475f * c.size);
        // The second tick is a minor one and ends nearer the centre: at size 56 it reaches 24.36
        // pixels, against 26.6 for a major tick.
        EXPECT_FLOAT_EQ (ticks[1].outerRadius, 0.435f * c.size);
    }
}

TEST (KnobGraphic, LitTicksFollowTheProportion)
{
    struct Case { float proportion; int lit21; int lit17; };
    // Tick i of n sits at i / (n - 1) and lights once the proportion plus 0.004 reaches it. At 0.5
    // that covers i = 0 to 10 of 21 and i = 0 to 8 of 17, hence 11 and 9. The first tick has its
    // own rule, so a knob at zero shows no lit tick.
    const Case cases[] {
        { 0.0f, 0, 0 },      // nothing lit at zero
        { 0.003f, 0, 0 },    // must exceed 0.003
        { 0.004f, 1, 1 },
        { 0.5f, 11, 9 },
        { 0.0455f, 1, 1 },   // 0.0455 + 0.004 < 1/20
        { 0.0461f, 2, 1 },   // within 0.004 of the second tick of 21
        { 0.0586f, 2, 2 },   // within 0.004 of the second tick of 17
        { 1.0f, 21, 17 },
        { 1.7f, 21, 17 },    // clamped
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (litCount (Theme::knobTicks (80.0f, c.proportion)), c.lit21) << c.proportion;
        EXPECT_EQ (litCount (Theme::knobTicks (40.0f, c.proportion)), c.lit17) << c.proportion;
    }
}

TEST (KnobGraphic, BodyCacheClampsItsKey)
{
    // Diameter 24..140 and scale 2..4 clamp into the same entries.
    EXPECT_EQ (&Theme::knobBodyImage (10, false, 1), &Theme::knobBodyImage (24, false, 2));
    EXPECT_EQ (&Theme::knobBodyImage (500, true, 9), &Theme::knobBodyImage (140, true, 4));
    EXPECT_NE (&Theme::knobBodyImage (24, false, 2), &Theme::knobBodyImage (24, true, 2));

    // side = ceil(2 ceil(0.36 D) + D) with D = d s.
    struct Case { int d, s, side; };
    // For d = 24 and s = 2, D is 48, 0.36 D is 17.28 and rounds up to 18, so the side is 36 + 48 =
    // 84. The margin around the body is transparent and its centre opaque, as the two alpha checks
    // confirm.
    for (const auto& c : { Case { 24, 2, 84 }, Case { 75, 2, 258 }, Case { 140, 4, 964 } })
    {
        const auto& image = Theme::knobBodyImage (c.d, false, c.s);
        EXPECT_EQ (image.getWidth(), c.side) << c.d << " @" << c.s;
        EXPECT_EQ (image.getHeight(), c.side);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (c.side / 2, c.side / 2).getAlpha(), 255);
    }

    std::set<int> keys;
    for (int d = 24; d <= 140; ++d)
        for (int s = 2; s <= 4; ++s)
            for (bool h : { false, true })
                keys.insert (Theme::knobBodyKey (d, h, s));
    // A set drops duplicates, so the full count of 702 proves that no two combinations of
    // diameter, scale and flag share a key. A collision would make the cache return the wrong
    // body.
    EXPECT_EQ (keys.size(), 117u * 3u * 2u);
}

TEST (KnobGraphic, BodyIsDrawnAtItsClampedDiameter)
{
    // A 20-pixel knob wants a 14-pixel body but gets 24; a 300-pixel one keeps 140.
    struct Case { float m; float bodyDiameter; };
    for (const auto& c : { Case { 20.0f, 24.0f }, Case { 300.0f, 140.0f } })
    {
        const int size = (int) c.m + 40;
        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            // The body is rendered at scale 2 and drawn at half its pixel size, so one unit in the
            // target is one unit of diameter. For m = 20, 0.72 m rounds to 14, which the cache
            // raises to 24.
            const auto& body = Theme::knobBodyImage (juce::roundToInt (0.72f * c.m), false, 2);
            g.drawImage (body, juce::Rectangle<float> ((float) body.getWidth() / 2.0f, (float) body.getHeight() / 2.0f)
                                   .withCentre ({ size / 2.0f, size / 2.0f }));
        }
        // The opaque ring edge: scan from the centre to the right.
        int x = size / 2;
        // The alpha limit of 200 stops the scan where the opaque ring ends, before the fainter
        // surroundings. For the 24-pixel body the expected distance is 12 + 1.1 = 13.1 pixels,
        // give or take 1.5.
        while (x < size && image.getPixelAt (x, size / 2).getAlpha() > 200)
            ++x;
        EXPECT_NEAR ((float) (x - size / 2), c.bodyDiameter / 2.0f + 1.1f, 1.5f) << c.m;
    }
}

//==============================================================================
class TaviKnobTest : public EditorTest::ThemedTest
{
protected:
    TaviAudioProcessor processor;

    // An empty formatter makes the knob show its percentage of travel. The size is set here
    // because the slider and badge positions the tests rely on are derived from it.
    std::unique_ptr<TaviKnob> makeKnob (const char* id, std::function<juce::String (float)> formatter = {})
    {
        auto knob = std::make_unique<TaviKnob> ("RADIUS", processor.parameters, id, std::move (formatter));
        knob->setSize (104, 106);
        return knob;
    }

    float proportionOf (TaviKnob& knob) { return (float) knob.getSlider().valueToProportionOfLength (knob.getSlider().getValue()); }
};

TEST_F (TaviKnobTest, GeometryOfSliderAndBadges)
{
    auto knob = makeKnob (ParamIDs::radius);
    // The text rows take 28 pixels of the height, leaving a square of 78, centred across 104 at x
    // = 13. The hit area is the badge grown by 3 pixels on each side, so it reaches above the
    // knob's own top edge.
    EXPECT_EQ (knob->getSlider().getBounds(), juce::Rectangle<int> (13, 0, 78, 78));
    EXPECT_EQ (knob->getLfoBadgeBounds(), juce::Rectangle<float> (11, 1, 17, 12));
    EXPECT_EQ (knob->getLfoBadgeHitArea(), juce::Rectangle<float> (8, -2, 23, 18));
    EXPECT_EQ (knob->getLockBadgeBounds(), juce::Rectangle<float> (82, 1, 11, 11));

    knob->setSize (60, 200); // taller than wide: centred in the space above the text rows
    // 200 - 28 leaves 172 pixels of height, but the width limits the square to 60, so it starts at
    // (172 - 60) / 2 = 56. At a height of 20 nothing is left and the slider shrinks to zero width
    // instead of going negative.
    EXPECT_EQ (knob->getSlider().getBounds(), juce::Rectangle<int> (0, 56, 60, 60));
    knob->setSize (60, 20);
    EXPECT_EQ (knob->getSlider().getWidth(), 0);
}

TEST_F (TaviKnobTest, ValueTextIsThePercentageOfTravel)
{
    auto knob = makeKnob (ParamIDs::freeHz); // skewed range
    auto* parameter = processor.parameters.getParameter (ParamIDs::freeHz);
    const float middle = parameter->convertFrom0to1 (0.5f);
    // Guards the test itself: on a linear range, half the travel would be the arithmetic mean of
    // about 6.03 Hz, and the 50% check could not tell travel from value.
    ASSERT_GT (std::abs (middle - 0.5f * (0.05f + 12.0f)), 1.0f);

    knob->getSlider().setValue (middle, juce::sendNotificationSync);
    EXPECT_EQ (knob->getValueText(), "50%");
    knob->getSlider().setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (knob->getValueText(), "100%");

    auto formatted = makeKnob (ParamIDs::monoBassHz, [] (float v) { return juce::String (juce::roundToInt (v)) + " Hz"; });
    formatted->getSlider().setValue (110.0, juce::sendNotificationSync);
    EXPECT_EQ (formatted->getValueText(), "110 Hz");
}

TEST_F (TaviKnobTest, SliderFollowsTheParameterAndReturnsToItsDefault)
{
    auto knob = makeKnob (ParamIDs::radius);
    auto& slider = knob->getSlider();
    EXPECT_NEAR (knob->getDefaultValue(), 0.78, 1e-6);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), 0.78, 1e-6);
    EXPECT_FALSE (slider.getWantsKeyboardFocus());

    auto* parameter = processor.parameters.getParameter (ParamIDs::radius);
    // The slider is read straight after the parameter changes, with no message pumping, so the
    // update has to arrive synchronously here.
    parameter->setValueNotifyingHost (0.25f);
    EXPECT_NEAR (slider.getValue(), 0.25, 1e-6);

    // An unknown id must still give a usable knob: it has no default to return to, and its text
    // falls back to 0%.
    auto missing = makeKnob ("noSuchParameter");
    EXPECT_FALSE (missing->getSlider().isDoubleClickReturnEnabled());
    EXPECT_EQ (missing->getValueText(), "0%");
}

TEST_F (TaviKnobTest, BadgeClickReachesTheLfoOnlyWhenTheBadgeShows)
{
    auto knob = makeKnob (ParamIDs::radius);
    int requests = 0;
    // x = 10 lies just left of the drawn badge, which starts at 11, but inside the hit area, which
    // starts at 8. The clicks therefore test the grown area and not the visible badge.
    const juce::Point<float> inBadge { 10.0f, 4.0f };
    const juce::Point<float> outside { 60.0f, 60.0f };

    knob->mouseDown (EditorTest::mouseAt (*knob, inBadge));
    EXPECT_FALSE (knob->isLfoBadgeVisible()); // no callback: no badge at all

    knob->onLfoRequested = [&] (TaviKnob&) { ++requests; };
    knob->mouseDown (EditorTest::mouseAt (*knob, inBadge));
    EXPECT_EQ (requests, 0); // not active, not hovered

    knob->mouseEnter (EditorTest::mouseAt (*knob, inBadge));
    EXPECT_TRUE (knob->isLfoBadgeVisible());
    knob->mouseDown (EditorTest::mouseAt (*knob, inBadge));
    EXPECT_EQ (requests, 1);
    knob->mouseDown (EditorTest::mouseAt (*knob, outside));
    EXPECT_EQ (requests, 1);

    knob->mouseExit (EditorTest::mouseAt (*knob, { -5.0f, -5.0f }));
    // An active LFO keeps the badge clickable after the pointer has left. The hover was ended just
    // above, so the next request can only come from the active state.
    knob->setLfoDisplay (true, 2, 0.0f);
    knob->mouseDown (EditorTest::mouseAt (*knob, { 8.0f, -2.0f })); // corner of the grown hit area
    EXPECT_EQ (requests, 2);

    // Events from the slider arrive through the listener in the slider's coordinates.
    auto& slider = knob->getSlider();
    // The slider starts at x = 13, so the same spot is (-3, 4) in its coordinates. The knob must
    // convert it back before testing the hit area, or the click would miss the badge.
    knob->mouseDown (EditorTest::mouseAt (slider, inBadge - slider.getPosition().toFloat()).getEventRelativeTo (&slider));
    EXPECT_EQ (requests, 3);
}

TEST_F (TaviKnobTest, ArcOrDotDependsOnTheModulatedAngle)
{
    auto knob = makeKnob (ParamIDs::radius);
    knob->getSlider().setValue (0.5, juce::sendNotificationSync);

    struct Case { double proportion; float offset; bool arc; float modulatedProportion; };
    // The full sweep is about 4.712 rad, so an offset of 0.0030 turns the arc by 0.0141 rad and
    // 0.0033 by 0.0156; the switch from dot to arc lies between them. What counts is the angle
    // after clamping: 1.0 + 0.3 stays at 1.0, so no arc shows in spite of the large offset.
    const Case cases[] {
        { 0.5, 0.0030f, false, 0.503f },  // 0.0141 rad
        { 0.5, 0.0033f, true, 0.5033f },  // 0.0156 rad
        { 0.5, -0.2f, true, 0.3f },
        { 1.0, 0.3f, false, 1.0f },       // pinned at the end stop
        { 0.0, -0.5f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        knob->getSlider().setValue (c.proportion, juce::sendNotificationSync);
        knob->setLfoDisplay (true, 0, c.offset);
        const auto arc = knob->getLfoArc();
        EXPECT_EQ (arc.showsArc, c.arc) << c.proportion << " " << c.offset;
        EXPECT_NEAR (arc.modulatedAngle, Theme::knobAngle (c.modulatedProportion), 1e-4f);
        // The arc runs 3.4 pixels outside the body, whose diameter is 0.72 of the 78-pixel slider:
        // 28.08 + 3.4 = 31.48.
        EXPECT_NEAR (arc.radius, 78 * 0.72f * 0.5f + 3.4f, 1e-4f);
        // Switching off between cases brings the shown offset back to zero. Without it, 0.0033
        // would differ from the previous 0.0030 by less than 0.002 and be ignored.
        knob->setLfoDisplay (false, 0, 0.0f);
    }

    // Offsets closer than 0.002 to the shown one are not taken.
    knob->getSlider().setValue (0.5, juce::sendNotificationSync);
    knob->setLfoDisplay (true, 0, 0.1f);
    knob->setLfoDisplay (true, 0, 0.1015f);
    EXPECT_NEAR (knob->getLfoArc().modulatedAngle, Theme::knobAngle (0.6f), 1e-4f);
    // The comparison is with the offset on show, 0.1, and not with the rejected 0.1015. The
    // difference is thus 0.003 and is taken, so slow drift in small steps cannot freeze the ring.
    knob->setLfoDisplay (true, 0, 0.103f);
    EXPECT_NEAR (knob->getLfoArc().modulatedAngle, Theme::knobAngle (0.603f), 1e-4f);
}

TEST_F (TaviKnobTest, ContextMenuListsOnlyWiredItems)
{
    auto knob = makeKnob (ParamIDs::radius);
    auto bare = entriesOf (knob->createContextMenu());
    // With no callbacks set, only the title and the reset item remain, since reset needs nothing
    // wired from outside.
    ASSERT_EQ (bare.size(), 2u);
    EXPECT_TRUE (bare[0].header);
    EXPECT_EQ (bare[0].text, "RADIUS");
    EXPECT_EQ (bare[1].id, 3);
    EXPECT_EQ (bare[1].text, "Reset to Default");

    knob->onLfoRequested = [] (TaviKnob&) {};
    knob->onLockToggled = [] (bool) {};
    knob->onLearnMidi = [] {};
    auto full = entriesOf (knob->createContextMenu());
    ASSERT_EQ (full.size(), 5u);
    // Item ids are fixed and do not follow the display order. The result handler switches on them,
    // so moving an item must not renumber it.
    EXPECT_EQ (full[1].id, 4);
    EXPECT_EQ (full[1].text, "Modulate with LFO...");
    EXPECT_EQ (full[2].id, 1);
    EXPECT_EQ (full[2].text, "Lock from Mutate");
    EXPECT_EQ (full[3].id, 2);
    EXPECT_EQ (full[3].text, "Learn MIDI Control...");
    EXPECT_EQ (full[4].id, 3);

    knob->setLfoDisplay (true, 1, 0.0f);
    knob->setLocked (true);
    auto active = entriesOf (knob->createContextMenu());
    EXPECT_EQ (active[1].text, "Edit Knob LFO...");
    EXPECT_TRUE (active[1].ticked);
    EXPECT_EQ (active[2].text, "Unlock from Mutate");
    EXPECT_TRUE (active[2].ticked);
}

TEST_F (TaviKnobTest, MenuResultsAndTheWeakCallback)
{
    auto knob = makeKnob (ParamIDs::radius);
    std::vector<bool> lockCalls;
    int learns = 0, lfoRequests = 0;
    knob->onLockToggled = [&] (bool locked) { lockCalls.push_back (locked); };
    knob->onLearnMidi = [&] { ++learns; };
    knob->onLfoRequested = [&] (TaviKnob&) { ++lfoRequests; };

    // The handler stands apart from the menu, so the test can feed it results directly. Result 0
    // is what a menu returns when it is dismissed, and it must change nothing.
    auto handle = knob->makeMenuResultHandler();
    handle (0);
    handle (1);
    EXPECT_TRUE (knob->isLocked());
    handle (1);
    // The callback receives the state after the toggle: the first call locks and reports true, the
    // second unlocks and reports false.
    EXPECT_EQ (lockCalls, (std::vector<bool> { true, false }));
    handle (2);
    handle (4);
    EXPECT_EQ (learns, 1);
    EXPECT_EQ (lfoRequests, 1);

    processor.parameters.getParameter (ParamIDs::radius)->setValueNotifyingHost (0.1f);
    handle (3);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParamIDs::radius)->load(), 0.78f, 1e-6f);

    // An asynchronous menu can outlive its knob, so the handler must not keep a plain pointer to
    // it. The vector outlives the knob, so its unchanged size shows that no callback ran.
    knob.reset();
    handle (1); // the knob is gone: nothing happens
    handle (3);
    EXPECT_EQ (lockCalls.size(), 2u);
}

TEST_F (TaviKnobTest, RightClickOpensTheMenu)
{
    auto knob = makeKnob (ParamIDs::radius);
    knob->addToDesktop (0);
    knob->setVisible (true);
    knob->mouseDown (EditorTest::mouseAt (*knob, { 50, 50 }, juce::ModifierKeys::rightButtonModifier));
    // The return value is true only if a menu was open, which makes this call both the check and
    // the clean-up. Pumping afterwards lets the closing finish while the knob still exists.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EditorTest::pumpMessages();
}

TEST_F (TaviKnobTest, SnapshotContextMenuInsideItsWindow)
{
    juce::Component window;
    window.setSize (420, 320);
    auto knob = makeKnob (ParamIDs::radius);
    knob->setTopLeftPosition (20, 20);
    window.addAndMakeVisible (*knob);
    knob->onLfoRequested = [] (TaviKnob&) {};
    knob->onLockToggled = [] (bool) {};
    knob->onLearnMidi = [] {};
    knob->setLocked (true);

    // Giving the menu a parent component makes it a child of the window instead of a desktop
    // window, so it shows up in the snapshot and as the window's last child.
    knob->createContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (knob.get()).withParentComponent (&window),
                                             knob->makeMenuResultHandler());
    EditorTest::pumpMessages();
    ASSERT_GT (window.getNumChildComponents(), 1);
    const auto* menuWindow = window.getChildComponent (window.getNumChildComponents() - 1);
    EXPECT_GE (menuWindow->getWidth(), 180 + 2 * 12);
    EXPECT_FALSE (menuWindow->isOpaque());

    // At scale 1 image pixels match component coordinates, which the corner lookups below depend
    // on.
    const auto image = EditorTest::snapshot (window, "knob-menu", 1.0f);
    EXPECT_GT (EditorTest::coverage (image), 0.05);

    // Outside its rounded body the menu window is see-through: no square frame.
    for (auto corner : { menuWindow->getPosition(), menuWindow->getBounds().getBottomRight() - juce::Point<int> (1, 1) })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), Theme::bgBase) << corner.toString();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EditorTest::pumpMessages();
}

TEST_F (TaviKnobTest, SnapshotStates)
{
    juce::Component row;
    row.setSize (4 * 104, 106);
    std::vector<std::unique_ptr<TaviKnob>> knobs;
    for (int i = 0; i < 4; ++i)
    {
        knobs.push_back (makeKnob (ParamIDs::radius));
        knobs.back()->setTopLeftPosition (i * 104, 0);
        row.addAndMakeVisible (*knobs.back());
    }
    // The four knobs show, from left to right, the plain state, an active LFO with a negative
    // offset, the lock, and hover on a disabled slider.
    knobs[1]->onLfoRequested = [] (TaviKnob&) {};
    knobs[1]->setLfoDisplay (true, 0, -0.25f);
    knobs[2]->setLocked (true);
    knobs[3]->onLfoRequested = [] (TaviKnob&) {};
    knobs[3]->mouseEnter (EditorTest::mouseAt (*knobs[3], { 50, 50 }));
    knobs[3]->getSlider().setEnabled (false);

    const auto image = EditorTest::snapshot (row, "knobs");
    EXPECT_GT (EditorTest::coverage (image), 0.1);
    // The golden image is compared at scale 1, separately from the snapshot used for coverage.
    EditorTest::expectMatchesGolden (EditorTest::snapshot (row, "knobs-1x", 1.0f), "knobs");

    const auto graphic = EditorTest::drawn (300, 80, "knob-graphic", [] (juce::Graphics& g)
    {
        Theme::drawKnob (g, { 0, 0, 60, 60 }, 0.0f, false, false, 1.0f);
        Theme::drawKnob (g, { 60, 0, 60, 60 }, 0.33f, true, false, 1.0f);
        Theme::drawKnob (g, { 120, 0, 60, 60 }, 1.0f, true, true, 1.0f);
        Theme::drawKnob (g, { 180, 0, 40, 40 }, 0.5f, false, false, 1.0f);
        Theme::drawKnob (g, { 220, 0, 80, 80 }, 0.7f, false, false, 0.42f);
    });
    EXPECT_GT (EditorTest::coverage (graphic), 0.1);
}

//==============================================================================
TEST (StandaloneKnob, PercentageIsTheValueNotTheTravel)
{
    Theme::StandaloneKnob knob ("DEPTH", -1.0, 1.0, 0.38);
    std::vector<double> reported;
    knob.onValueChange = [&] (double v) { reported.push_back (v); };

    // 0.38 on a range of -1 to 1 is 69% of the travel, so the text 38% can only come from the
    // value itself. This differs from TaviKnob, which shows travel.
    EXPECT_EQ (knob.getValueText(), "38%");
    knob.getSlider().setValue (-1.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getValueText(), "-100%");
    knob.getSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getValueText(), "100%");
    EXPECT_EQ (reported, (std::vector<double> { -1.0, 1.0 }));
    EXPECT_NEAR (knob.getSlider().getDoubleClickReturnValue(), 0.38, 1e-9);

    Theme::StandaloneKnob rate ("RATE", 0, 8, 6, [] (double v) { return juce::String (juce::roundToInt (v)); });
    EXPECT_EQ (rate.getValueText(), "6");
    rate.setSize (80, 100);
    // Here the text rows take 26 pixels, against 28 in TaviKnob: 100 - 26 gives a square of 74,
    // centred across 80 at x = 3.
    EXPECT_EQ (rate.getSlider().getBounds(), juce::Rectangle<int> (3, 0, 74, 74));
}

TEST (TaviIconButton, IconColourPerKindAndState)
{
    using Button = Theme::TaviIconButton;
    struct Case { Button::IconKind kind; bool toggled, highlighted; juce::Colour expected; };
    // Each kind ranks the states differently. A dice icon brightens for either state, a power icon
    // reacts only to being toggled, and a close icon turns red on highlight and ignores the
    // toggle.
    const Case cases[] {
        { Button::dice, false, false, Theme::textMuted },
        { Button::dice, false, true, Theme::textPrimary },
        { Button::dice, true, false, Theme::textPrimary },
        { Button::power, true, false, Theme::accentBright },
        { Button::power, true, true, Theme::accentBright },
        { Button::power, false, true, Theme::textMuted },
        { Button::close, false, true, Theme::red },
        { Button::close, true, false, Theme::textDisabled },
    };
    for (const auto& c : cases)
    {
        Button button ("b", c.kind, Theme::accent);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        EXPECT_EQ (button.getIconColour (c.highlighted, false), c.expected) << (int) c.kind << c.toggled << c.highlighted;
    }
}

TEST (TaviIconButton, SnapshotIcons)
{
    juce::Component row;
    row.setSize (3 * 36, 34);
    Theme::TaviIconButton dice ("Mutate", Theme::TaviIconButton::dice, Theme::accent);
    Theme::TaviIconButton power ("Power", Theme::TaviIconButton::power, Theme::accent);
    Theme::TaviIconButton close ("Close", Theme::TaviIconButton::close, Theme::accent);
    // Only the power button is toggled on, so the picture includes a lit icon beside two idle
    // ones.
    power.setToggleState (true, juce::dontSendNotification);
    int x = 2;
    for (auto* b : { &dice, &power, &close })
    {
        row.addAndMakeVisible (b);
        b->setBounds (x, 2, 30, 30);
        x += 36;
    }
    EXPECT_GT (EditorTest::coverage (EditorTest::snapshot (row, "icons", 3.0f)), 0.1);
}
