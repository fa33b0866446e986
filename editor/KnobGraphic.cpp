/*
 * Draws a rotary knob as vector ticks and a vector pointer around a pre-rendered body image. The
 * body is drawn once per diameter, highlight and whole-number scale, then resampled once to the
 * display's exact density, and both results are cached. drawKnob() therefore repeats only the
 * cheap parts on each paint. The caches are function-local maps without a lock and never drop an
 * entry, so calls have to stay on one thread.
 */
#include "editor/KnobGraphic.h"
#include "editor/ThemePalette.h"
#include "melatonin/MelatoninShadows.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace Tavi::Theme
{

namespace
{
    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // One coordinate serves for both axes because the body sits in the middle of a square image.
    juce::Rectangle<float> circle (float c, float radius) { return { c - radius, c - radius, 2.0f * radius, 2.0f * radius }; }

    juce::Path circlePath (float c, float radius)
    {
        juce::Path p;
        p.addEllipse (circle (c, radius));
        return p;
    }

    juce::ColourGradient vertical (juce::Colour top, float y1, juce::Colour bottom, float y2)
    {
        return juce::ColourGradient::vertical (top, y1, bottom, y2);
    }

    // Paints the body from back to front: drop shadow, ring, body, cap, well. Each smaller disc
    // covers the middle of the one before, which leaves only a rim of it visible. d is the
    // diameter in logical pixels, s the image pixels per logical pixel and h the highlighted look.
    juce::Image renderBody (int d, bool h, int s)
    {
        const float D = (float) (d * s);
        // Half a logical pixel in image pixels. Line widths given in u keep their logical
        // thickness at any s.
        const float u = (float) s / 2.0f;
        // The margin makes room for the larger shadow, which reaches about 0.22 + 0.11 = 0.33 of
        // the diameter downwards. For d = 40 and s = 2 the margin is 29 (28.8 rounded up) and the
        // side 2 * 29 + 80 = 138.
        const int pad = (int) std::ceil (0.36 * d * s);
        const int side = 2 * pad + d * s;

        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);

        const float c = (float) side / 2.0f;
        // Radii of the body, the cap and the well, and the width of the dark rings around the last
        // two.
        const float R = D / 2.0f, k = 0.8f * R, w = 0.5f * R, e = 1.2f * u;

        melatonin::DropShadow shadow { { knobShadow, juce::roundToInt (0.22f * D), { 0, juce::roundToInt (0.11f * D) }, 0 },
                                       { knobShadowNear, juce::roundToInt (0.06f * D), { 0, juce::roundToInt (0.03f * D) }, 0 } };
        shadow.render (g, circlePath (c, R));

        g.setColour (knobRing);
        g.fillEllipse (circle (c, R + 2.2f * u));

        g.setGradientFill (vertical (h ? knobBodyTopLit : knobBodyTop, c - R, knobBodyBottom, c + R));
        g.fillEllipse (circle (c, R));

        g.setColour (knobRimLight);
        g.drawEllipse (circle (c, R - 0.8f * u), 1.3f * u);

        g.setColour (knobCapRing);
        g.fillEllipse (circle (c, k + e));

        g.setGradientFill ({ h ? knobCapTopLit : knobCapTop, c - 0.25f * k, c - k,
                             knobCapBottom, c + 0.25f * k, c + k, false });
        g.fillEllipse (circle (c, k));

        g.setGradientFill (vertical (h ? knobCapLightLit : knobCapLight, c - k, knobCapLightLow, c + k));
        g.drawEllipse (circle (c, k - 0.9f * u), 1.6f * u);

        g.setColour (knobWellRing);
        g.fillEllipse (circle (c, w + e));

        g.setGradientFill (vertical (h ? knobWellTopLit : knobWellTop, c - w, knobWellBottom, c + w));
        g.fillEllipse (circle (c, w));

        // The lower limit of 4u is 2s, so it takes over when the diameter is below 25.
        melatonin::InnerShadow well { knobWellShadow, (int) std::max (0.08f * D, 4.0f * u),
                                      { 0, juce::roundToInt (0.035f * D) }, 0 };
        well.render (g, circlePath (c, w));

        g.setGradientFill (vertical (knobWellLight, c - w, knobWellLightLow, c + w));
        g.drawEllipse (circle (c, w - 0.6f * u), e);

        return image;
    }

    int clampDiameter (int d) noexcept { return juce::jlimit (24, 140, d); }
    int clampScale (int s) noexcept { return juce::jlimit (2, 4, s); }
    // Rounds the density to hundredths, so tiny float differences share one cached image: 1.25
    // gives 125.
    int displayScaleKey (float physicalScale) noexcept { return juce::roundToInt (juce::jlimit (0.25f, 8.0f, physicalScale) * 100.0f); }
} // namespace

int knobBodyKey (int diameter, bool highlighted, int scale) noexcept
{
    // The scale is at most 4, so scale and highlight add up to no more than 9 and cannot run into
    // the diameter's multiple of 16. Diameter 40, highlighted, at scale 2 gives 640 + 4 + 1 = 645.
    return clampDiameter (diameter) * 16 + clampScale (scale) * 2 + (highlighted ? 1 : 0);
}

// The returned reference stays valid, since map entries do not move and none is erased. Sizes
// outside the clamped range share the image of the nearest allowed size.
const juce::Image& knobBodyImage (int diameter, bool highlighted, int scale)
{
    static std::map<int, juce::Image> cache;

    const int key = knobBodyKey (diameter, highlighted, scale);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    return cache.emplace (key, renderBody (clampDiameter (diameter), highlighted, clampScale (scale))).first->second;
}

const juce::Image& knobBodyForDisplay (int diameter, bool highlighted, float physicalScale)
{
    static std::map<std::tuple<int, bool, int>, juce::Image> cache;

    const int scaleKey = displayScaleKey (physicalScale);
    const auto key = std::make_tuple (clampDiameter (diameter), highlighted, scaleKey);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    const float scale = (float) scaleKey / 100.0f;
    // Rounding up means the source is shrunk, not enlarged, for densities up to 4. At 1.25 a
    // 138-pixel source made at s = 2 is drawn 86.25 pixels wide into an image of 87.
    const int s = clampScale ((int) std::ceil (scale));
    const auto& source = knobBodyImage (diameter, highlighted, s);
    const int side = (int) std::ceil ((float) source.getWidth() * scale / (float) s);

    juce::Image image (juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (source, juce::Rectangle<float> ((float) source.getWidth() * scale / (float) s,
                                                     (float) source.getHeight() * scale / (float) s));
    }
    return cache.emplace (key, image).first->second;
}

// Works out the ticks without drawing them. Both layouts give five major ticks with one at each
// end: steps of 5 over 21 ticks, or steps of 4 over 17 for knobs under 56 pixels.
std::vector<KnobTick> knobTicks (float size, float proportion)
{
    const float p = juce::jlimit (0.0f, 1.0f, proportion);
    const bool large = size >= 56.0f;
    const int count = large ? 21 : 17;
    const int majorEvery = large ? 5 : 4;

    std::vector<KnobTick> ticks;
    ticks.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const float t = (float) i / (float) (count - 1);
        KnobTick tick;
        tick.angle = knobAngle (t);
        tick.major = i % majorEvery == 0;
        // The small allowance keeps rounding from leaving the tick at the value itself dark; at p
        // = 0.5 with 21 ticks, ticks 0 to 10 are lit. At practically zero even the first stays
        // dark.
        tick.lit = p + 0.004f >= t && p > 0.003f;
        // The body's diameter is 0.72 of the size, so 0.56 of that starts the ticks just outside
        // its edge. For size 100 the edge is at 36 and the ticks run from 40.32 to 43.5, or 47.5
        // for major ones.
        tick.innerRadius = 0.72f * 0.56f * size;
        tick.outerRadius = (tick.major ? 0.475f : 0.435f) * size;
        ticks.push_back (tick);
    }
    return ticks;
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> r, float proportion, bool hover, bool pressed, float alpha)
{
    const float p = juce::jlimit (0.0f, 1.0f, proportion);
    const float m = std::min (r.getWidth(), r.getHeight());
    const auto centre = r.getCentre();
    const float cx = centre.x, cy = centre.y;

    // The ticks of each kind (lit or not, major or minor) are filled as one path.
    std::array<juce::Path, 4> tickPaths;
    // The index counts 2 for lit and 1 for major, so tickColours must keep the order minor, major,
    // lit minor, lit major.
    for (const auto& tick : knobTicks (m, p))
        tickPaths[(size_t) ((tick.lit ? 2 : 0) + (tick.major ? 1 : 0))].addLineSegment (
            { pointOnCircle (centre, tick.innerRadius, tick.angle), pointOnCircle (centre, tick.outerRadius, tick.angle) },
            tick.major ? 1.25f : 0.9f);
    const juce::Colour tickColours[] { tickMinor, tickMajor, tickLitMinor, tickLitMajor };
    for (size_t kind = 0; kind < tickPaths.size(); ++kind)
    {
        g.setColour (tickColours[kind].withMultipliedAlpha (alpha));
        g.fillPath (tickPaths[kind]);
    }

    g.setColour (knobMarker.withMultipliedAlpha (0.85f * alpha));
    g.fillEllipse (cx - 0.8f, cy - 0.475f * m - 2.6f, 1.6f, 1.6f);
    g.drawLine (cx, cy + 0.72f * 0.56f * m + 0.5f, cx, cy + 0.435f * m - 0.5f, 1.0f);

    {
        // The body as rendered at the display's density (from the cached image at scale s),
        // placed on whole logical pixels: at scale 1 and 2 a plain copy.
        const float scale = displayScaleKey (g.getInternalContext().getPhysicalPixelScaleFactor()) / 100.0f;
        // Has to round as knobBodyForDisplay() does, so that the side measured here belongs to the
        // same source image.
        const int s = clampScale ((int) std::ceil (scale));
        const int d = juce::roundToInt (0.72f * m);
        // The logical width of the image with its shadow margin, which centres the body on the
        // knob: 138 / 2 = 69 for a diameter of 40.
        const float side = (float) knobBodyImage (d, hover || pressed, s).getWidth() / (float) s;
        const auto& body = knobBodyForDisplay (d, hover || pressed, scale);
        const auto topLeft = (centre - juce::Point<float> (side, side) * 0.5f).roundToInt().toFloat();

        // Restores the opacity afterwards, so it does not apply a second time to the pointer,
        // whose colours already include alpha.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (alpha);
        g.drawImageTransformed (body, juce::AffineTransform::scale (1.0f / scale).translated (topLeft));
    }

    const float D = 0.72f * m;
    const float angle = knobAngle (p);
    juce::Path pointer;
    // Drawn after the body so that it lies on top. It runs from 0.27 to 0.39 of the diameter,
    // between the well's edge at 0.25 and the cap's edge at 0.4.
    pointer.startNewSubPath (pointOnCircle (centre, 0.27f * D, angle));
    pointer.lineTo (pointOnCircle (centre, 0.39f * D, angle));

    // The wider translucent stroke goes first and shows as a glow on both sides of the pointer.
    if (hover || pressed)
    {
        g.setColour (juce::Colours::white.withAlpha (0.28f * alpha));
        g.strokePath (pointer, roundStroke (3.4f));
    }
    g.setColour ((pressed ? juce::Colours::white : knobPointer).withMultipliedAlpha (alpha));
    g.strokePath (pointer, roundStroke (1.65f));
}

} // namespace Tavi::Theme
