#include "editor/TaviRadarComponent.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"

#include <cmath>

namespace Tavi
{

TaviRadarComponent::TaviRadarComponent()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

TaviRadarComponent::~TaviRadarComponent() = default;

void TaviRadarComponent::pushFrame (const EngineReadout& readout, const EngineSettings& settings)
{
    positionA = { EngineReadout::load (readout.sourceX), EngineReadout::load (readout.sourceY) };
    positionB = { EngineReadout::load (readout.mirrorX), EngineReadout::load (readout.mirrorY) };
    level = level * 0.72f + EngineReadout::load (readout.inputLevel) * 0.28f;
    radiusRing = settings.radius;
    showDual = settings.dualMode;
    bypassed = settings.bypass;

    trailA[(size_t) trailHead] = positionA;
    trailB[(size_t) trailHead] = positionB;
    trailHead = (trailHead + 1) % trailLength;
    trailCount = std::min (trailCount + 1, trailLength);
    repaint();
}

void TaviRadarComponent::clearTrail() noexcept
{
    trailHead = 0;
    trailCount = 0;
}

void TaviRadarComponent::setFromMouse (juce::Point<float> point)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    const float R = std::max (std::min (w, h) * 0.405f, 20.0f);
    const float cx = bounds.getX() + w / 2.0f;
    const float cy = bounds.getY() + h / 2.0f + 2.0f;

    float x = (point.x - cx) / R;
    float y = -(point.y - cy) / R;
    if (const float distance = std::sqrt (x * x + y * y); distance > 1.0f)
    {
        x /= distance;
        y /= distance;
    }

    if (onPositionChanged)
        onPositionChanged (x, y);
}

void TaviRadarComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() >= 2)
    {
        if (onDoubleClick)
            onDoubleClick();
        return;
    }

    dragging = true;
    setFromMouse (e.position);
}

void TaviRadarComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setFromMouse (e.position);
}

void TaviRadarComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==============================================================================
void TaviRadarComponent::paint (juce::Graphics& g)
{
    using namespace Theme;

    const auto bounds = getLocalBounds().toFloat();
    const float bx = bounds.getX(), by = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const juce::Point<float> centre { bx + w / 2.0f, by + h / 2.0f + 2.0f };
    const float cx = centre.x, cy = centre.y;
    const float R = std::min (w, h) * 0.405f;
    const float a = bypassed ? 0.25f : 1.0f;
    const auto disc = [&centre] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

    drawInsetField (g, bounds, 14.0f, false, accentBright);

    g.setGradientFill ({ juce::Colour (0xff171a24).withAlpha (bypassed ? 0.22f : 0.65f), cx, cy, bgAbyss, cx, cy - 1.18f * R, true });
    g.fillEllipse (disc (1.12f * R));

    const std::array<std::pair<float, float>, 3> rings { { { 0.34f, 0.055f }, { 0.67f, 0.055f }, { 1.0f, 0.12f } } };
    for (auto [scale, alpha] : rings)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawEllipse (disc (scale * R), 1.0f);
    }

    if (radiusRing > 0.03f && ! bypassed)
    {
        g.setColour (silver.withAlpha (0.11f));
        g.drawEllipse (disc (juce::jlimit (0.0f, 1.0f, radiusRing) * R), 1.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.drawLine (cx - R, cy, cx + R, cy, 1.0f);
    g.drawLine (cx, cy - R, cx, cy + R, 1.0f);

    g.setFont (monoFont (9.5f, true));
    g.setColour (textDisabled.withAlpha (0.85f));
    g.drawText ("FRONT", juce::Rectangle<float> (cx - 30.0f, cy - R - 20.0f, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("BACK", juce::Rectangle<float> (cx - 30.0f, cy + R + 6.0f, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("L", juce::Rectangle<float> (cx - R - 22.0f, cy - 7.0f, 16.0f, 14.0f), juce::Justification::centredRight, false);
    g.drawText ("R", juce::Rectangle<float> (cx + R + 6.0f, cy - 7.0f, 16.0f, 14.0f), juce::Justification::centredLeft, false);

    g.setFont (uiFont (9.2f, true).withExtraKerningFactor (0.06f));
    g.setColour (textDisabled.withAlpha (0.82f));
    g.drawText (juce::String::fromUTF8 ("TAVI FIELD  \xc2\xb7  DRAG TO PLACE  \xc2\xb7  DBL-CLICK CENTER"),
                juce::Rectangle<float> (bx + 14.0f, by + 10.0f, std::max (w - 28.0f, 0.0f), juce::jlimit (0.0f, 14.0f, h - 20.0f)),
                juce::Justification::centredLeft, false);

    g.setColour (surface);
    g.fillEllipse (disc (10.0f));
    g.setColour (juce::Colours::white.withAlpha (0.24f));
    g.drawEllipse (disc (10.0f), 1.1f);
    juce::Path nose;
    nose.addTriangle (cx, cy - 5.5f, cx - 3.6f, cy + 2.5f, cx + 3.6f, cy + 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.32f));
    g.fillPath (nose);

    if (showDual)
    {
        drawSource (g, trailB, positionB, accentBright, "R", centre, R, a);
        drawSource (g, trailA, positionA, gold, "L", centre, R, a);
    }
    else
    {
        drawSource (g, trailA, positionA, silver, {}, centre, R, a);
    }
}

void TaviRadarComponent::drawSource (juce::Graphics& g, const std::array<juce::Point<float>, trailLength>& trail,
                                     juce::Point<float> position, juce::Colour colour, const juce::String& label,
                                     juce::Point<float> centre, float R, float a) const
{
    const auto toScreen = [&] (juce::Point<float> field) { return juce::Point<float> { centre.x + R * field.x, centre.y - R * field.y }; };
    const auto p = toScreen (position);

    g.setColour (colour.withAlpha (0.18f * a));
    g.drawLine ({ centre, p }, 1.1f);

    if (const int n = trailCount; n > 1)
    {
        const int oldest = (trailHead - n + trailLength) % trailLength;
        for (int i = 1; i < n; ++i)
        {
            const float t = (float) i / (float) n;
            g.setColour (colour.withAlpha (t * t * 0.62f * a));
            g.drawLine ({ toScreen (trail[(size_t) ((oldest + i - 1) % trailLength)]), toScreen (trail[(size_t) ((oldest + i) % trailLength)]) },
                        2.4f * t + 1.2f);
        }
    }

    const float glowRadius = (level * 14.0f + 22.0f) * a;
    if (glowRadius > 0.0f)
    {
        g.setGradientFill ({ colour.withAlpha ((level * 0.22f + 0.28f) * a), p.x, p.y, colour.withAlpha (0.0f), p.x + glowRadius, p.y, true });
        g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (p));
    }

    const float dotRadius = ((level * 0.72f + 1.0f) * 0.14f + 0.94f) * 7.5f;
    g.setColour (colour.withAlpha (0.95f * a));
    g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (p));
    g.setColour (juce::Colours::white.withAlpha (0.92f * a));
    g.fillEllipse (juce::Rectangle<float> (0.9f * dotRadius, 0.9f * dotRadius).withCentre (p));

    if (label.isNotEmpty())
    {
        g.setFont (Theme::monoFont (9.0f, true));
        g.setColour (colour.withAlpha (0.85f * a));
        g.drawText (label, juce::Rectangle<float> (p.x + 10.0f, p.y - 7.0f, 18.0f, 14.0f), juce::Justification::centredLeft, false);
    }
}

} // namespace Tavi
