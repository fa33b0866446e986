/*
 * Runs the LFO card over the editor: openFor picks a slot, switches its LFO on and places the card
 * by the knob's anchor. Most controls change the slot through editSlot, which also marks the
 * preset as modified, and then call finishEdit, which loads the slot back into the controls and
 * calls onChanged. The depth knob skips that reload, and the clear button resets the slot
 * directly. The settings live in the processor's bank, so refreshing, painting and tooltips read
 * them from there.
 */
#include "overlays/TaviKnobLfoPopover.h"

#include "editor/ThemePalette.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"
#include "engine/SyncRateTable.h"
#include "overlays/LfoPopoverGeometry.h"
#include "overlays/PresetRow.h"
#include "overlays/ShapePill.h"
#include "melatonin/MelatoninShadows.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

TaviKnobLfoPopover::TaviKnobLfoPopover (TaviAudioProcessor& p) : processor (p)
{
    // The card takes the keyboard focus so that Escape reaches keyPressed; the controls are told
    // not to want it.
    setWantsKeyboardFocus (true);

    powerButton.setClickingTogglesState (true);
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.setWantsKeyboardFocus (false);
    powerButton.onClick = [this]
    {
        // The toggle has already flipped when onClick runs, so this is the new state.
        const auto on = powerButton.getToggleState();
        editSlot ([on] (KnobLfoSlot& s) { s.enabled = on; });
        finishEdit();
    };
    addAndMakeVisible (powerButton);

    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    for (int i = 0; i < numShapes; ++i)
    {
        auto pill = std::make_unique<ShapePill> (i);
        pill->onClick = [this, i]
        {
            // Choosing a shape also switches the LFO on, as changing the rate, polarity or depth
            // does.
            editSlot ([i] (KnobLfoSlot& s) { s.shape = i; s.enabled = true; });
            finishEdit();
        };
        addAndMakeVisible (*pill);
        shapePills[(size_t) i] = std::move (pill);
    }

    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected"; rate 0 has id 1.
    for (int i = 0; i < numSyncRates; ++i)
        rateBox.addItem (syncRateLabels[(size_t) i], i + 1);
    rateBox.setWantsKeyboardFocus (false);
    rateBox.onChange = [this]
    {
        // With nothing selected the id is 0, which would give rate -1; the clamp makes it 0.
        const auto rate = juce::jlimit (0, numSyncRates - 1, rateBox.getSelectedId() - 1);
        editSlot ([rate] (KnobLfoSlot& s) { s.rate = rate; s.enabled = true; });
        finishEdit();
    };
    addAndMakeVisible (rateBox);

    polarityButton.setClickingTogglesState (true);
    polarityButton.setWantsKeyboardFocus (false);
    polarityButton.onClick = [this]
    {
        const auto bipolar = polarityButton.getToggleState();
        editSlot ([bipolar] (KnobLfoSlot& s) { s.bipolar = bipolar; s.enabled = true; });
        finishEdit();
    };
    addAndMakeVisible (polarityButton);

    depthKnob = std::make_unique<Theme::StandaloneKnob> ("DEPTH", -1.0, 1.0, 0.38, [] (double v) { return lfoDepthText (v); });
    depthKnob->setWantsKeyboardFocus (false);
    // Runs on each value change, so it updates only the power button and the card's painting.
    // Calling finishEdit here would write the value back into the slider that is being moved.
    depthKnob->onValueChange = [this] (double value)
    {
        editSlot ([value] (KnobLfoSlot& s) { s.depth = (float) value; s.enabled = true; });
        powerButton.setToggleState (true, juce::dontSendNotification);
        repaint (cardBounds);
        if (onChanged)
            onChanged();
    };
    addAndMakeVisible (*depthKnob);

    clearButton.setWantsKeyboardFocus (false);
    clearButton.onClick = [this]
    {
        // resetSlot bypasses editSlot, so the modified flag has to be set here.
        processor.lfoBank.resetSlot (slot);
        processor.presets.presetModified = true;
        finishEdit();
        setVisible (false);
    };
    addAndMakeVisible (clearButton);
}

// Defined here because the unique_ptrs need the complete ShapePill type to delete the pills.
TaviKnobLfoPopover::~TaviKnobLfoPopover() = default;

// Reads the whole slot, lets the caller change some fields and writes it back, so the fields the
// caller leaves alone keep their values. It neither refreshes the controls nor calls onChanged;
// that is left to the caller.
template <typename Edit>
void TaviKnobLfoPopover::editSlot (Edit&& edit)
{
    auto settings = processor.lfoBank.getSlot (slot);
    edit (settings);
    processor.lfoBank.setSlot (slot, settings);
    processor.presets.presetModified = true;
}

// Call after the slot has been written: the controls are reloaded from the bank first, so
// onChanged runs with the card up to date.
void TaviKnobLfoPopover::finishEdit()
{
    refreshFromSlot();
    if (onChanged)
        onChanged();
}

//==============================================================================
void TaviKnobLfoPopover::openFor (int newSlot, const juce::String& knobLabel, juce::Rectangle<int> anchorInEditor)
{
    // An index outside the bank leaves the card as it was, hidden or still on its former slot.
    if (newSlot < 0 || newSlot >= numKnobSlots)
        return;

    slot = newSlot;
    title = knobLabel.toUpperCase();
    anchor = anchorInEditor;

    // Opening the card on a slot that is off is itself an edit: it switches the LFO on and marks
    // the preset as modified. A slot that is already on stays untouched.
    if (! processor.lfoBank.getSlot (slot).enabled)
    {
        editSlot ([] (KnobLfoSlot& s) { s.enabled = true; });
        if (onChanged)
            onChanged();
    }

    refreshFromSlot();
    setVisible (true);
    toFront (true);
    // Called by hand because the component's own size may not have changed, while the new anchor
    // still has to move the card.
    resized();
    repaint();
    // Has to follow setVisible, since JUCE gives the focus only to a component that is showing.
    grabKeyboardFocus();
}

// Loads the slot into the controls without notifications. With them, the controls' callbacks would
// run as if the user had made the change, and those for rate and polarity would switch the LFO
// back on.
void TaviKnobLfoPopover::refreshFromSlot()
{
    const auto s = processor.lfoBank.getSlot (slot);

    powerButton.setToggleState (s.enabled, juce::dontSendNotification);
    // With the LFO off no pill is lit, though the slot keeps its shape.
    for (int i = 0; i < numShapes; ++i)
        shapePills[(size_t) i]->setSelected (s.enabled && s.shape == i);
    rateBox.setSelectedId (s.rate + 1, juce::dontSendNotification);
    polarityButton.setToggleState (s.bipolar, juce::dontSendNotification);
    polarityButton.setButtonText (s.bipolar ? "BIPOLAR" : "UNIPOLAR");
    depthKnob->getSlider().setValue (s.depth, juce::dontSendNotification);
    // Depth can be turned only while the LFO is on.
    depthKnob->getSlider().setEnabled (s.enabled);
    depthKnob->repaint();
    repaint();
}

//==============================================================================
void TaviKnobLfoPopover::resized()
{
    // The card follows the anchor, and the controls below are placed relative to its top left
    // corner, so they move with it.
    cardBounds = LfoCard::placeFor (anchor, getWidth(), getHeight());
    const auto x = cardBounds.getX(), y = cardBounds.getY();

    closeButton.setBounds (x + 272, y + 9, 22, 22);
    powerButton.setBounds (x + 246, y + 9, 22, 22);
    previewBounds = { x + 14, y + 38, 276, 44 };
    // Pills are 52 wide with gaps of 4: the last starts at x + 238 and ends at x + 290, level with
    // the preview's right edge.
    for (int i = 0; i < numShapes; ++i)
        shapePills[(size_t) i]->setBounds (x + 14 + 56 * i, y + 90, 52, 26);
    depthKnob->setBounds (x + 206, y + 124, 84, 90);
    rateBox.setBounds (x + 14, y + 138, 182, 26);
    polarityButton.setBounds (x + 14, y + 172, 88, 24);
    clearButton.setBounds (x + 108, y + 172, 88, 24);
}

void TaviKnobLfoPopover::paint (juce::Graphics& g)
{
    g.fillAll (Theme::popoverVeil);

    const auto card = cardBounds.toFloat();
    const auto x = card.getX(), y = card.getY();
    juce::Path path;
    path.addRoundedRectangle (card, 13.0f);
    melatonin::DropShadow ({ { Theme::popoverShadow, 18, { 0, 9 }, 0 }, { Theme::popoverShadowNear, 3, { 0, 2 }, 0 } })
        .render (g, path);

    g.setGradientFill (juce::ColourGradient (Theme::popoverTop, x, y, Theme::popoverBottom, x, card.getBottom(), false));
    g.fillPath (path);

    {
        // The saved state limits the tiled noise fill to this block.
        juce::Graphics::ScopedSaveState state (g);
        g.setTiledImageFill (Theme::noiseTexture(), 0, 0, 0.20249999f);
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, 302.0f, 224.0f, 12.0f);
    }

    // The fixed sizes here and above assume a card of 304 by 226; change them together with the
    // card's size.
    g.setColour (Theme::popoverRim);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, 303.0f, 225.0f, 13.0f, 1.0f);
    g.setColour (Theme::popoverLight);
    g.drawRoundedRectangle (x + 1.5f, y + 1.5f, 301.0f, 223.0f, 12.0f, 0.9f);

    const auto s = processor.lfoBank.getSlot (slot);
    g.setFont (Theme::uiFont (10.0f, true).withExtraKerningFactor (0.06f));
    g.setColour (s.enabled ? Theme::textPrimary : Theme::textMuted);
    // The title ends at x + 240, just short of the power button at x + 246.
    g.drawFittedText ("LFO" + rowSeparator() + title, (int) x + 14, (int) y + 11, 226, 18, juce::Justification::centredLeft, 1);

    const auto box = previewBounds.toFloat();
    Theme::drawInsetField (g, box, 8.0f, false, Theme::accentBright);
    const auto centreY = (float) (int) (box.getY() + box.getHeight() / 2.0f);
    g.setColour (Theme::outline.withAlpha (0.75f));
    g.drawLine (box.getX() + 8.0f, centreY, box.getRight() - 8.0f, centreY, 1.0f);

    Theme::drawLfoShapeIcon (g, { box.getX() + 12.0f, box.getY() + 8.0f, box.getWidth() - 24.0f, box.getHeight() - 16.0f }, s.shape,
                             (s.enabled ? Theme::accentBright : Theme::textDisabled).withAlpha (0.85f), 1.6f);

    if (s.enabled)
    {
        // The output is doubled and clamped, so 0.5 or more gives the full bar and -0.25 gives
        // half a bar downwards.
        const auto v = juce::jlimit (-1.0f, 1.0f, 2.0f * processor.lfoBank.getOutput (slot));
        // In the 44-pixel preview a full swing is 18.48 pixels, which stays inside the field on
        // both sides of the centre line.
        const auto length = box.getHeight() * 0.42f * v;
        const auto barX = box.getRight() - 8.0f;
        g.setColour (Theme::accentBright);
        if (length >= 0.0f)
        {
            // At least 2 pixels high, so that an output of zero still shows a mark.
            const auto h = juce::jmax (length, 2.0f);
            g.fillRoundedRectangle (barX, centreY - h, 4.0f, h, 2.0f);
        }
        else
            g.fillRoundedRectangle (barX, centreY, 4.0f, juce::jmax (-length, 2.0f), 2.0f);
    }

    const auto rateArea = rateBox.getBounds();
    g.setFont (Theme::uiFont (8.5f, true).withExtraKerningFactor (0.06f));
    g.setColour (Theme::textMuted);
    g.drawText ("RATE", rateArea.getX(), rateArea.getY() - 13, 60, 11, juce::Justification::centredLeft, false);
}

//==============================================================================
void TaviKnobLfoPopover::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the child controls go to those controls; one on the card's bare surface arrives
    // here and does nothing.
    if (! cardBounds.contains (event.getPosition()))
        setVisible (false);
}

bool TaviKnobLfoPopover::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    // Other keys are left unhandled, so JUCE can offer them to the parent components.
    return false;
}

//==============================================================================
juce::String TaviKnobLfoPopover::tooltipFor (juce::Component& component)
{
    // Indexed by shape, so it needs numShapes entries in the order of the pills.
    static const char* const shapeNames[] { "Sine", "Triangle", "Saw", "Sample & Hold", "Smooth Random" };
    const auto lfo = processor.lfoBank.getSlot (slot);
    // Also matches children, because the component under the mouse can be an inner part of a
    // control, such as the label inside the rate box.
    const auto is = [&component] (const juce::Component& c) { return &component == &c || c.isParentOf (&component); };
    const auto tip = [] (const juce::String& name, const juce::String& value, const juce::String& does)
    { return name + juce::String::fromUTF8 ("  \xc2\xb7  ") + value + "\n" + does; };

    if (is (powerButton))
        return tip ("LFO", lfo.enabled ? "on" : "off", "Switches the LFO of " + title + " on or off; off, the knob rests at its value.");
    if (is (closeButton))
        return "Close\nCloses the card; the LFO keeps running.";
    for (int i = 0; i < numShapes; ++i)
        if (is (*shapePills[(size_t) i]))
            return tip (juce::String ("Shape: ") + shapeNames[i], lfo.shape == i ? "chosen" : "not chosen",
                        "The waveform that moves the knob.");
    // The stored rate is clamped before it indexes the labels.
    if (is (rateBox))
        return tip ("Rate", syncRateLabels[(size_t) juce::jlimit (0, numSyncRates - 1, lfo.rate)],
                    "One LFO cycle per this note value of the host tempo.");
    if (is (polarityButton))
        return tip ("Polarity", lfo.bipolar ? "bipolar" : "unipolar",
                    "Bipolar swings both ways around the knob's value; unipolar only above it.");
    if (is (*depthKnob))
        return tip ("Depth", lfoDepthText (lfo.depth), "How far the LFO moves the knob, in its travel; below 0 it moves it the other way.");
    if (is (clearButton))
        return "Clear LFO\nTurns this LFO off and resets its shape, rate, depth and polarity.";
    return {};
}

} // namespace Tavi
