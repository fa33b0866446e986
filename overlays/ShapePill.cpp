/*
 * Draws one selectable shape button and reports presses through onClick. The pill does not select
 * itself: its owner calls setSelected, while the hover state comes from the mouse.
 */
#include "overlays/ShapePill.h"

#include "editor/ThemeIcons.h"
#include "editor/ThemeSurfaces.h"

namespace Tavi
{

TaviKnobLfoPopover::ShapePill::ShapePill (int shapeIndex) : shape (shapeIndex)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

TaviKnobLfoPopover::ShapePill::~ShapePill() = default;

void TaviKnobLfoPopover::ShapePill::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TaviKnobLfoPopover::ShapePill::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// Acts on the press, not on the release.
void TaviKnobLfoPopover::ShapePill::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

// Does not call onClick, so the popover can refresh its pills without causing another edit.
void TaviKnobLfoPopover::ShapePill::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void TaviKnobLfoPopover::ShapePill::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    // The half-pixel inset keeps the outline inside the bounds: 52 by 26 gives 51 by 25. jmax
    // stops a tiny pill from getting a negative size.
    const juce::Rectangle<float> r (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                    juce::jmax (0.0f, b.getHeight() - 1.0f));
    Theme::drawSoftButton (g, r, selected, hovered, Theme::accent, 5.5f, isEnabled());
    Theme::drawLfoShapeIcon (g, { r.getX() + 10.0f, r.getY() + 5.5f, r.getWidth() - 20.0f, r.getHeight() - 11.0f }, shape,
                             selected ? juce::Colours::white : (hovered ? Theme::textPrimary : Theme::textMuted), 1.4f);
}

} // namespace Tavi
