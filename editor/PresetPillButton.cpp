/*
 * Draws and runs the header's preset control from a copy of the preset's state that the editor
 * pushes in through setPresetState; clicks and a committed name go back out through callbacks.
 * Naming is on exactly while the embedded text field is visible, and then replaces both the normal
 * painting and the click handling. The saved flash and the failure notice are deadlines on the
 * millisecond counter, so updateFlash has to be called repeatedly for them to be painted away.
 */
#include "editor/PresetPillButton.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"

namespace Tavi
{

using Pill = TaviAudioProcessorEditor::PresetPillButton;

Pill::PresetPillButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);

    nameEditor.setFont (Theme::uiFont (11.5f, true));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setBorder (juce::BorderSize<int> (0));
    nameEditor.setIndents (8, 0);
    // Background and outlines are see-through, as paintNaming draws the field's frame behind the
    // text.
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    nameEditor.setColour (juce::TextEditor::highlightColourId, Theme::accent.withAlpha (0.55f));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setColour (juce::CaretComponent::caretColourId, Theme::accentBright);

    nameEditor.onReturnKey = [this] { commitName(); };
    nameEditor.onEscapeKey = [this] { endNameEntry(); };
    // Focus-lost arrives asynchronously; a field that has focus again is a new naming.
    nameEditor.onFocusLost = [this]
    {
        if (! nameEditor.hasKeyboardFocus (true))
            endNameEntry();
    };
    // Added hidden: the field's visibility is itself the naming state that isNaming reports.
    addChildComponent (nameEditor);
}

Pill::~PresetPillButton() = default;

//==============================================================================
void Pill::setPresetState (const juce::String& name, bool favourite, bool modified, bool userPreset)
{
    // The editor's timer ends up here on every tick, so unchanged values must not cause a repaint.
    if (name == presetName && favourite == showsFavourite && modified == showsModified && userPreset == showsUserPreset)
        return;

    presetName = name;
    showsFavourite = favourite;
    showsModified = modified;
    showsUserPreset = userPreset;
    repaint();
}

void Pill::startSavedFlash()
{
    // A zero deadline hides a failure at once; its text and tooltip are cleared by the next
    // updateFlash.
    failureUntil = 0;
    savedFlash = true;
    savedFlashUntil = juce::Time::getMillisecondCounter() + savedFlashMilliseconds;
    repaint();
}

// Repaints once when a notice runs out. savedFlash and failureText remember that there is
// something to take down, so the calls after that do nothing.
void Pill::updateFlash()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (savedFlash && now >= savedFlashUntil)
    {
        savedFlash = false;
        repaint();
    }
    if (failureText.isNotEmpty() && now >= failureUntil)
    {
        failureText.clear();
        setTooltip (tooltipFor (overHeart, overSave));
        repaint();
    }
}

bool Pill::isFlashShowing() const { return juce::Time::getMillisecondCounter() < savedFlashUntil; }

void Pill::showFailure (const juce::String& text)
{
    // The flash has to end here, since paint lets a running flash hide a failure.
    savedFlash = false;
    savedFlashUntil = 0;
    failureText = text;
    failureUntil = juce::Time::getMillisecondCounter() + failureMilliseconds;
    setTooltip (text);
    repaint();
}

bool Pill::isFailureShowing() const
{
    return failureText.isNotEmpty() && juce::Time::getMillisecondCounter() < failureUntil;
}

//==============================================================================
juce::Rectangle<float> Pill::getBody() const
{
    return { 1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2) };
}

juce::Rectangle<float> Pill::getSaveBox() const
{
    const auto r = getBody();
    // Centred 26.5 pixels from the body's right edge (36 - 19 / 2), the same axis paint uses for
    // the save icon, and clear of the chevron further right.
    return { r.getRight() - 36.0f, r.getCentreY() - 9.5f, 19.0f, 19.0f };
}

// Ends at width - 48, three pixels before the ENTER hint's box in paintNaming, which starts at
// width - 45.
juce::Rectangle<int> Pill::getNameFieldBounds() const { return { 2, 2, std::max (0, getWidth() - 50), getHeight() - 4 }; }

// Follows the drawn name, but stops at the end of a shortened one. In a 335 pixel pill the text
// box is 333 - 68 = 265 wide, so a long name counts as 253 and the dot spans 259 to 264.2 of the
// box, inside the 12 pixels paint keeps free for it.
juce::Rectangle<float> Pill::getModifiedDotBounds() const
{
    const auto r = getBody();
    const float textBox = std::max (30.0f, r.getWidth() - 68.0f);
    const float textWidth = Theme::uiFont (11.0f, true).getStringWidthFloat (presetName);
    return { r.getX() + 26.0f + std::min (textWidth, textBox - 12.0f) + 6.0f, r.getCentreY() - 2.6f, 5.2f, 5.2f };
}

//==============================================================================
bool Pill::isNaming() const { return nameEditor.isVisible(); }

// The bounds are set here because resized leaves a hidden field alone. The field must be visible
// before it can take the focus, and the suggested text is selected so that typing replaces it.
void Pill::beginNameEntry (const juce::String& text)
{
    nameEditor.setText (text, false);
    nameEditor.setBounds (getNameFieldBounds());
    nameEditor.setVisible (true);
    nameEditor.toFront (true);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    repaint();
}

void Pill::endNameEntry()
{
    nameEditor.setVisible (false);
    repaint();
}

void Pill::commitName()
{
    const auto trimmed = nameEditor.getText().trim();
    // Naming is over before the callback runs, so the owner is free to move the focus or show a
    // notice. Blank text ends the naming without a callback, like Escape.
    endNameEntry();
    if (trimmed.isNotEmpty() && onNameCommitted)
        onNameCommitted (trimmed);
}

void Pill::resized()
{
    if (isNaming())
        nameEditor.setBounds (getNameFieldBounds());
}

//==============================================================================
juce::String Pill::tooltipFor (bool heart, bool save) const
{
    if (heart)
        return showsModified ? "Snapshot & Favorite this mutated preset"
                             : (showsFavourite ? "Remove from Favorites" : "Add to Favorites");
    if (save)
        return showsUserPreset ? "Save changes to this User Preset (Cmd+S | Cmd+Shift+S: Save As)"
                               : "Save as new User Preset (Cmd+S)";
    return "Open Preset Browser";
}

void Pill::mouseMove (const juce::MouseEvent& e)
{
    const bool heart = isInHeartZone (e.position);
    const bool save = getSaveBox().contains (e.position);

    // Kept current on every move: after an exit, or a change of the preset's flags, the
    // zone flags alone would leave the previous zone's text behind.
    setTooltip (isFailureShowing() ? failureText : tooltipFor (heart, save));

    if (heart == overHeart && save == overSave)
        return;

    overHeart = heart;
    overSave = save;
    repaint();
}

void Pill::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Pill::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    overHeart = false;
    overSave = false;
    repaint();
}

void Pill::mouseDown (const juce::MouseEvent& e)
{
    // Clicks beside the open field must not start another action while a name is being typed.
    if (isNaming())
        return;

    // The heart's zone is the whole strip up to x = 26, larger than the drawn heart. What is
    // neither heart nor save box opens the browser, the chevron included.
    const auto& callback = isInHeartZone (e.position) ? onFavouriteClicked
                         : (getSaveBox().contains (e.position) ? onSaveClicked : onOpenBrowser);
    if (callback)
        callback();
}

//==============================================================================
void Pill::paintNaming (juce::Graphics& g)
{
    const auto r = getBody();
    Theme::drawInsetField (g, r, 6.5f, nameEditor.hasKeyboardFocus (true), Theme::accentBright);

    g.setFont (Theme::uiFont (8.5f, true));
    g.setColour (Theme::textMuted);
    g.drawText ("ENTER", juce::Rectangle<float> (r.getRight() - 44.0f, r.getY(), 38.0f, r.getHeight()),
                juce::Justification::centredRight, false);
}

void Pill::paint (juce::Graphics& g)
{
    if (isNaming())
    {
        paintNaming (g);
        return;
    }

    using namespace Theme;
    const auto r = getBody();
    const float cy = r.getCentreY();
    const bool flash = isFlashShowing();

    drawSoftButton (g, r, flash, hovered, flash ? green : accent, 6.5f, isEnabled());

    const juce::Rectangle<float> heartBox (r.getX() + 7.8f, cy - 6.2f, 12.4f, 12.4f);
    // A modified preset gets the outline even if it is a favourite, as a click then stores a
    // snapshot instead of toggling.
    if (showsFavourite && ! showsModified)
        drawHeart (g, heartBox, redStrong, true);
    else
        drawHeart (g, heartBox,
                   overHeart ? redStrong.brighter (0.15f) : (showsModified ? textSecondary.withAlpha (0.75f) : textDisabled.brighter (0.15f)),
                   false);

    // For the text, a saved flash wins over a failure, and a failure over the name.
    const bool failure = ! flash && isFailureShowing();
    // The modified dot's room is taken off the name; a failure text gets the full width, since the
    // dot is not drawn then.
    const float textWidth = std::max (30.0f, r.getWidth() - 68.0f) - (showsModified && ! failure ? 12.0f : 0.0f);
    g.setFont (uiFont (11.0f, true));
    g.setColour (flash ? green.brighter (0.25f) : (failure ? warning : textPrimary));
    g.drawFittedText (flash ? "Saved: " + presetName : (failure ? failureText : presetName),
                      juce::Rectangle<float> (r.getX() + 26.0f, r.getY(), textWidth, r.getHeight()).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    if (showsModified && ! flash && ! failure)
    {
        g.setColour (amber);
        g.fillEllipse (getModifiedDotBounds());
    }

    if (showsModified || hovered)
    {
        const float ix = r.getRight() - 26.5f;
        g.setColour (overSave ? juce::Colours::white : (showsModified ? amber : textMuted.withAlpha (0.75f)));
        g.drawLine (ix, cy - 4.5f, ix, cy + 1.8f, 1.35f);
        g.drawLine (ix - 2.6f, cy - 0.8f, ix, cy + 1.8f, 1.35f);
        g.drawLine (ix + 2.6f, cy - 0.8f, ix, cy + 1.8f, 1.35f);
        g.drawLine (ix - 4.2f, cy + 4.0f, ix + 4.2f, cy + 4.0f, 1.35f);
    }

    juce::Path chevron;
    chevron.addTriangle (r.getRight() - 13.1f, cy - 1.4f, r.getRight() - 7.9f, cy - 1.4f, r.getRight() - 10.5f, cy + 2.2f);
    g.setColour (hovered ? textPrimary : textMuted);
    g.fillPath (chevron);
}

} // namespace Tavi
