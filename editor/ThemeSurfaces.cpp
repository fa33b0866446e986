/*
 * Paints the editor's buttons, panels and recessed fields by stacking translucent and opaque
 * layers. Each function works from the back to the front, so the order of the calls decides what
 * stays visible. Fills and light edges run through one vertical gradient helper, and the functions
 * keep no state of their own between calls.
 */
#include "editor/ThemeSurfaces.h"
#include "melatonin/MelatoninShadows.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeTexture.h"

namespace Tavi::Theme
{

namespace
{
    // Both end points share the same x, so the colour changes only from the top edge to the bottom
    // one.
    juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
    {
        return { top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(), false };
    }
} // namespace

void drawSoftButton (juce::Graphics& g, juce::Rectangle<float> r, bool active, bool highlighted,
                     juce::Colour accentColour, float cornerRadius, bool enabled)
{
    // Multiplied into the alpha of each layer below, so a disabled button fades as a whole.
    const float a = enabled ? 1.0f : 0.42f;
    const bool lit = highlighted && enabled;

    // The rim is a filled shape one unit larger on each side; the body drawn over it leaves a thin
    // border.
    g.setColour (buttonRim.withMultipliedAlpha (a));
    g.fillRoundedRectangle (r.expanded (1.0f), cornerRadius + 1.0f);

    auto top = lit ? buttonTopLit : buttonTop;
    auto bottom = lit ? buttonBottomLit : buttonBottom;
    if (active)
    {
        top = top.interpolatedWith (accentColour, highlighted ? 0.56f : 0.46f);
        bottom = bottom.interpolatedWith (accentColour, highlighted ? 0.38f : 0.30f);
    }

    g.setGradientFill (verticalGradient (top.withMultipliedAlpha (a), bottom.withMultipliedAlpha (a), r));
    g.fillRoundedRectangle (r, cornerRadius);

    juce::Colour c1, c2;
    if (active)
    {
        // withAlpha replaces the alpha instead of scaling it, so the fade for a disabled button
        // has to be multiplied in here.
        c1 = accentColour.brighter (0.35f).withAlpha ((highlighted ? 0.88f : 0.72f) * a);
        c2 = accentColour.withAlpha (0.28f * a);
    }
    else
    {
        c1 = (lit ? buttonEdgeLit : buttonEdge).withMultipliedAlpha (a);
        c2 = buttonEdgeLow.withMultipliedAlpha (a);
    }

    g.setGradientFill (verticalGradient (c1, c2, r));
    // The half-unit inset centres the stroke inside the edge, so it is not drawn half outside the
    // button.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f,
                            cornerRadius, active ? 1.05f : 0.85f);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    juce::Path path;
    path.addRoundedRectangle (r, cornerRadius);

    melatonin::DropShadow shadow { { panelShadow, 10, { 0, 4 }, 0 },
                                   { panelShadowNear, 2, { 0, 1 }, 0 } };
    // Has to come before the body, which then covers the part of the shadow that lies under the
    // panel.
    shadow.render (g, path);

    g.setGradientFill (verticalGradient (surfaceRaised, surfaceLow, r));
    g.fillPath (path);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The tile is anchored at the origin of g, not at the panel, so panels painted in the same
        // coordinates share one continuous grain.
        g.setTiledImageFill (noiseTexture(), 0, 0, 0.225f);
        g.fillRoundedRectangle (r, cornerRadius);
    }

    g.setColour (panelRim);
    g.drawRoundedRectangle (r.getX() + 0.25f, r.getY() + 0.25f, r.getWidth() - 0.5f, r.getHeight() - 0.5f, cornerRadius, 0.9f);

    g.setGradientFill (verticalGradient (panelLightTop, panelLightBottom, r));
    // The inner line needs a tighter corner to follow the rim, but never below 2: a radius of 10
    // gives 9.2, and 2.5 gives 2.
    g.drawRoundedRectangle (r.reduced (1.0f), std::max (2.0f, cornerRadius - 0.8f), 0.9f);
}

void drawInsetField (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, bool focused, juce::Colour accentColour)
{
    juce::Path path;
    path.addRoundedRectangle (r, cornerRadius);

    g.setColour (insetLip);
    // Shifted down and drawn before the fill, so what remains is mainly a light sliver along the
    // lower edge.
    g.drawRoundedRectangle (r.translated (0.0f, 0.7f), cornerRadius, 0.8f);

    g.setGradientFill (verticalGradient (insetTop, insetBottom, r));
    g.fillPath (path);

    // Both limits are strict: a field exactly 16 high gets no inner shadow.
    if (r.getWidth() > 26.0f && r.getHeight() > 16.0f)
    {
        melatonin::InnerShadow shadow { insetShadow, 6, { 0, 2 }, 0 };
        shadow.render (g, path);
    }

    g.setColour (focused ? accentColour.withAlpha (0.45f) : insetEdge);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, cornerRadius, 0.85f);
}

} // namespace Tavi::Theme
