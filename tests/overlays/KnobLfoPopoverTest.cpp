/*
 * Drives the knob LFO popover inside a real editor and checks that the popover's controls, the
 * slot in the processor's LFO bank, the knob's LFO state and the preset's modified flag agree. The
 * fixture opens the popover through a knob's request callback and reads or writes slots directly
 * in the bank. Opening on a disabled slot already switches it on and marks the preset modified, so
 * tests that look at the flag clear it after their set-up.
 */
#include "overlays/OverlayTestSupport.h"
#include "overlays/ShapePill.h"

using namespace Tavi;
using namespace Tavi::OverlayTest;

class KnobLfoPopover : public EditorFixture
{
protected:
    TaviKnobLfoPopover& popover() { return editor->getLfoPopover(); }
    KnobLfoSlot slot (int s) { return processor->lfoBank.getSlot (s); }

    // Opens the popover from a knob as its LFO badge would.
    void openFromKnob (int s)
    {
        auto& knob = editor->getKnobForSlot (s);
        knob.onLfoRequested (knob);
    }

    void setSlot (int s, KnobLfoSlot settings) { processor->lfoBank.setSlot (s, settings); }

    void clearModified() { processor->presets.presetModified = false; }
};

TEST_F (KnobLfoPopover, OpeningEnablesADisabledSlotOnly)
{
    processor->presets.loadFactoryPreset (3, true); // no LFOs
    // The enabled field keeps its default, off, while the others get distinct values, so the test
    // can tell switching the slot on from resetting it.
    KnobLfoSlot stored;
    stored.shape = 3;
    stored.rate = 2;
    stored.depth = -0.5f;
    stored.bipolar = false;
    setSlot (4, stored);
    clearModified();

    int changes = 0;
    // The editor's own handler is kept and called from the counting one, so the editor still
    // reacts as usual while the changes are counted.
    auto previous = popover().onChanged;
    popover().onChanged = [&] { ++changes; previous(); };

    openFromKnob (4);
    EXPECT_TRUE (popover().isVisible());
    EXPECT_EQ (popover().getTitle(), "AIR");
    auto s = slot (4);
    EXPECT_TRUE (s.enabled);
    EXPECT_EQ (s.shape, 3);
    EXPECT_EQ (s.rate, 2);
    EXPECT_FLOAT_EQ (s.depth, -0.5f);
    EXPECT_FALSE (s.bipolar);
    EXPECT_TRUE (processor->presets.presetModified.load());
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (editor->getKnobForSlot (4).isLfoActive());

    // The controls show the slot.
    EXPECT_TRUE (popover().getPowerButton().getToggleState());
    EXPECT_TRUE (popover().getShapePill (3).isSelected());
    EXPECT_FALSE (popover().getShapePill (0).isSelected());
    // Box ids are the rate plus one, since a combo box uses id 0 for no selection: rate 2 is id 3.
    EXPECT_EQ (popover().getRateBox().getSelectedId(), 3);
    EXPECT_EQ (popover().getPolarityButton().getButtonText(), "UNIPOLAR");
    EXPECT_DOUBLE_EQ (popover().getDepthKnob().getSlider().getValue(), -0.5);
    EXPECT_EQ (popover().getDepthKnob().getValueText(), "-50%");

    // Opening on an enabled slot changes nothing.
    popover().setVisible (false);
    clearModified();
    openFromKnob (4);
    EXPECT_FALSE (processor->presets.presetModified.load());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (slot (4), s);

    // Slots run from 0 to 6, so opening for 7 must be ignored and the popover must stay on slot 4.
    popover().openFor (7, "NOPE", {});
    EXPECT_EQ (popover().getSlot(), 4);
}

TEST_F (KnobLfoPopover, ShapeRateAndPolarityEnableTheSlot)
{
    processor->presets.loadFactoryPreset (3, true);
    openFromKnob (1);
    auto& power = popover().getPowerButton();

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        std::function<bool (const KnobLfoSlot&)> check;
        bool refreshes = true; // the depth handler leaves the other controls alone
    };
    // The rate box reports its change asynchronously, so that edit pumps messages before the slot
    // is checked; id 8 stands for rate 7. The slider is told to notify synchronously and needs no
    // pumping.
    const Case cases[] {
        { "depth knob", [&] { popover().getDepthKnob().getSlider().setValue (0.7, juce::sendNotificationSync); },
          [] (auto& s) { return std::abs (s.depth - 0.7f) < 1e-4f; }, false },
        { "shape pill", [&] { click (popover().getShapePill (2), { 10.0f, 10.0f }); }, [] (auto& s) { return s.shape == 2; } },
        { "rate box", [&] { popover().getRateBox().setSelectedId (8); pumpMessages(); }, [] (auto& s) { return s.rate == 7; } },
        { "polarity", [&] { press (popover().getPolarityButton()); }, [] (auto& s) { return ! s.bipolar; } },
    };

    for (const auto& c : cases)
    {
        // The press turns the slot off only because it is on at this point: opening the popover
        // enabled it, and each edit enables it again. Edits add up over the cases, so the checks
        // after the loop still find the pill and polarity chosen earlier.
        press (power); // off
        ASSERT_FALSE (slot (1).enabled) << c.what;
        EXPECT_FALSE (popover().getDepthKnob().getSlider().isEnabled()) << c.what;
        clearModified();

        c.edit();
        EXPECT_TRUE (slot (1).enabled) << c.what;
        EXPECT_TRUE (c.check (slot (1))) << c.what;
        EXPECT_TRUE (power.getToggleState()) << c.what;
        EXPECT_TRUE (processor->presets.presetModified.load()) << c.what;
        // With refreshes false, the depth slider is expected to stay disabled although its own
        // edit has switched the slot on.
        EXPECT_EQ (popover().getDepthKnob().getSlider().isEnabled(), c.refreshes) << c.what;
    }
    EXPECT_EQ (popover().getPolarityButton().getButtonText(), "UNIPOLAR");
    EXPECT_TRUE (popover().getShapePill (2).isSelected());
}

TEST_F (KnobLfoPopover, PowerOffZeroesTheOutputAtOnce)
{
    processor->presets.loadFactoryPreset (3, true);
    KnobLfoSlot fast;
    fast.enabled = true;
    fast.shape = 1;
    fast.rate = 0;
    fast.depth = 1.0f;
    setSlot (2, fast);
    // The LFO has to run before the popover opens, so that its output has left zero; the assertion
    // below makes sure that a later zero means something.
    processBlocks (7);
    ASSERT_GT (std::abs (processor->lfoBank.getOutput (2)), 0.01f);

    openFromKnob (2);
    // Called by hand so that the test does not have to wait for the editor's timer.
    editor->timerCallback();
    EXPECT_TRUE (editor->getKnobForSlot (2).isLfoActive());

    press (popover().getPowerButton());
    EXPECT_FALSE (slot (2).enabled);
    // No block is processed after the press, so the zero has to come from the press itself.
    EXPECT_EQ (processor->lfoBank.getOutput (2), 0.0f);
    EXPECT_FALSE (editor->getKnobForSlot (2).isLfoActive());
    EXPECT_FALSE (popover().getShapePill (1).isSelected());
}

TEST_F (KnobLfoPopover, ClearLfoResetsAndCloses)
{
    KnobLfoSlot custom;
    custom.enabled = true;
    custom.shape = 4;
    custom.rate = 1;
    custom.depth = -0.9f;
    custom.bipolar = false;
    setSlot (6, custom);
    openFromKnob (6);
    clearModified();

    press (popover().getClearButton());
    // The whole slot returns to its defaults, so shape, rate, depth and polarity are lost as well,
    // not just the enabled state.
    EXPECT_EQ (slot (6), KnobLfoSlot {});
    EXPECT_EQ (processor->lfoBank.getOutput (6), 0.0f);
    EXPECT_TRUE (processor->presets.presetModified.load());
    EXPECT_FALSE (popover().isVisible());
    EXPECT_FALSE (editor->getKnobForSlot (6).isLfoActive());

    // Close, Escape and a click outside the card hide without touching the slot.
    openFromKnob (6);
    // Read after reopening, because opening switches the cleared slot on again; a copy taken
    // earlier would differ in that field.
    const auto before = slot (6);
    press (popover().getCloseButton());
    EXPECT_FALSE (popover().isVisible());
    openFromKnob (6);
    EXPECT_TRUE (popover().keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popover().isVisible());
    openFromKnob (6);
    // A click on the card itself must not close the popover, whereas the later one at 2, 2 falls
    // in the margin outside the card.
    click (popover(), popover().getCardBounds().getCentre().toFloat());
    EXPECT_TRUE (popover().isVisible());
    click (popover(), { 2.0f, 2.0f });
    EXPECT_FALSE (popover().isVisible());
    EXPECT_EQ (slot (6), before);
}

TEST_F (KnobLfoPopover, PlacementAboveBelowAndPulledLeft)
{
    // Knob row at the bottom: the card sits above the knob, centred, kept inside the window.
    openFromKnob (3);
    const auto knob = editor->getKnobForSlot (3).getBounds();
    auto card = popover().getCardBounds();
    EXPECT_EQ (card.getBottom() + 8, knob.getY());
    EXPECT_EQ (card.getCentreX(), knob.getCentreX());

    openFromKnob (6);
    card = popover().getCardBounds();
    // Centring on this knob would bring the card too close to the right edge, so it is pulled left
    // until 12 pixels remain.
    EXPECT_EQ (card.getRight(), editor->getWidth() - 12);

    // A knob near the top opens the card below it.
    popover().openFor (1, "Radius", { 500, 100, 104, 106 });
    card = popover().getCardBounds();
    // Above the knob the card would start at 100 - 8 - 226 = -134, so it goes below instead, at
    // 100 + 106 + 8 = 214.
    EXPECT_EQ (card.getY(), 214);
    // Offsets are taken from the card's corner, so they hold wherever it is placed. Preview, depth
    // knob and last pill all end 290 pixels in, for example 14 + 276, which leaves 14 of the
    // card's 304 on the right.
    EXPECT_EQ (popover().getPreviewBounds(), juce::Rectangle<int> (card.getX() + 14, card.getY() + 38, 276, 44));
    EXPECT_EQ (popover().getDepthKnob().getBounds(), juce::Rectangle<int> (card.getX() + 206, card.getY() + 124, 84, 90));
    EXPECT_EQ (popover().getShapePill (4).getBounds(), juce::Rectangle<int> (card.getX() + 238, card.getY() + 90, 52, 26));
}

TEST_F (KnobLfoPopover, OnlyOneOverlayAtATime)
{
    editor->openBrowser();
    openFromKnob (1);
    EXPECT_FALSE (editor->getPresetBrowser().isVisible());
    EXPECT_TRUE (popover().isVisible());

    editor->setMidiMapMode (true);
    EXPECT_FALSE (popover().isVisible());
    openFromKnob (1);
    // Opening the popover has to end map mode itself, not just hide its overlay, or incoming MIDI
    // could still be learned.
    EXPECT_FALSE (processor->midiTable.mapModeActive.load());
    EXPECT_FALSE (editor->getMidiMapOverlay().isVisible());
    EXPECT_TRUE (popover().isVisible());

    // A knob's "Learn MIDI Control..." ends up in map mode with its target armed.
    editor->getKnobForSlot (5).onLearnMidi();
    EXPECT_FALSE (popover().isVisible());
    EXPECT_TRUE (processor->midiTable.mapModeActive.load());
    EXPECT_TRUE (processor->midiTable.learnArmed.load());
    // Slot 5 belongs to the mono bass knob, so that target is armed and not the one for slot 1,
    // where the popover was open.
    EXPECT_EQ (processor->midiTable.getLearnTarget(), (MidiTarget { (int) MidiTargetKind::MonoBass, 0 }));
    EXPECT_TRUE (editor->getMidiButton().getToggleState());
    EXPECT_TRUE (editor->getMidiMapOverlay().hasKeyboardFocus (false));
}
