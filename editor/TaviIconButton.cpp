/*
 * Paints a soft button surface and strokes or fills one vector icon in its centre. paintButton
 * draws the surface first, then asks getIconColour for the icon's colour and sizes each shape from
 * the shorter side of the inner box, so icons scale with the button. A toggled-on button looks the
 * same as a pressed one.
 */
#include "editor/TaviIconButton.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"

namespace Tavi::Theme
{

TaviIconButton::TaviIconButton (const juce::String& name, IconKind iconKind, juce::Colour accentColour)
    : juce::Button (name), kind (iconKind), accent (accentColour)
{
}

juce::Colour TaviIconButton::getIconColour (bool highlighted, bool down) const
{
    // Power ignores hover and close ignores press and toggle; the dice brightens for either.
    const bool active = down || getToggleState();
    switch (kind)
    {
        case power: return active ? accentBright : textMuted;
        case close: return highlighted ? red : textDisabled;
        case dice:
        default:    return active || highlighted ? textPrimary : textMuted;
    }
}

void TaviIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const bool active = down || getToggleState();
    drawSoftButton (g, r, active, highlighted, accent, 6.0f, isEnabled());

    // The clamps keep a tiny button from giving a negative size; a 28 px button leaves u = 18.
    const auto box = r.withSizeKeepingCentre (std::max (0.0f, r.getWidth() - 8.0f), std::max (0.0f, r.getHeight() - 8.0f));
    const float u = std::min (box.getWidth(), box.getHeight());
    const float bx = box.getCentreX(), by = box.getCentreY();
    const juce::PathStrokeType round { 1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

    g.setColour (getIconColour (highlighted, down));

    switch (kind)
    {
        case dice:
        {
            const float d = 0.74f * u;
            const auto square = juce::Rectangle<float> (d, d).withCentre ({ bx, by });
            g.drawRoundedRectangle (square, 0.22f * d, 1.25f);

            // Pips stop shrinking at a 1 px radius, reached when d falls below about 10.5.
            const float f = std::max (1.0f, 0.095f * d);
            const float o = 0.24f * d;
            for (auto pip : { juce::Point<float> { -o, -o }, { o, -o }, { 0.0f, 0.0f }, { -o, o }, { o, o } })
                g.fillEllipse (juce::Rectangle<float> (2.0f * f, 2.0f * f).withCentre (square.getCentre() + pip));
            break;
        }

        case power:
        {
            const float q = 0.34f * u;
            juce::Path ring;
            // Angles run clockwise from the top and 5.733185 is 2 pi - 0.55, so the ring leaves a
            // 1.1 radian gap at the top for the stem.
            ring.addCentredArc (bx, by, q, q, 0.0f, 0.55f, 5.733185f, true);
            g.strokePath (ring, round);

            juce::Path stem;
            stem.startNewSubPath (bx, by - 1.15f * q);
            stem.lineTo (bx, by - 0.15f * q);
            g.strokePath (stem, round);
            break;
        }

        case close:
        {
            const float q = 0.28f * u;
            g.drawLine (bx - q, by - q, bx + q, by + q, 1.35f);
            g.drawLine (bx + q, by - q, bx - q, by + q, 1.35f);
            break;
        }
    }
}

} // namespace Tavi::Theme
