#include "editor/KnobGraphic.h"
#include "melatonin/MelatoninShadows.h"

#include <cmath>
#include <map>

namespace Tavi::Theme
{

namespace
{
    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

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

    juce::Image renderBody (int d, bool h, int s)
    {
        const float D = (float) (d * s);
        const float u = (float) s / 2.0f;
        const int pad = (int) std::ceil (0.36 * d * s);
        const int side = 2 * pad + d * s;

        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);

        const float c = (float) side / 2.0f;
        const float R = D / 2.0f, k = 0.8f * R, w = 0.5f * R, e = 1.2f * u;

        melatonin::DropShadow shadow { { juce::Colour (0xd0000000), juce::roundToInt (0.22f * D), { 0, juce::roundToInt (0.11f * D) }, 0 },
                                       { juce::Colour (0x90000000), juce::roundToInt (0.06f * D), { 0, juce::roundToInt (0.03f * D) }, 0 } };
        shadow.render (g, circlePath (c, R));

        g.setColour (juce::Colour (0xf208080a));
        g.fillEllipse (circle (c, R + 2.2f * u));

        g.setGradientFill (vertical (juce::Colour (h ? 0xff28292f : 0xff222328), c - R, juce::Colour (0xff0e0e12), c + R));
        g.fillEllipse (circle (c, R));

        g.setColour (juce::Colour (0x24ffffff));
        g.drawEllipse (circle (c, R - 0.8f * u), 1.3f * u);

        g.setColour (juce::Colour (0xe8070709));
        g.fillEllipse (circle (c, k + e));

        g.setGradientFill ({ juce::Colour (h ? 0xff34353d : 0xff2c2d34), c - 0.25f * k, c - k,
                             juce::Colour (0xff141418), c + 0.25f * k, c + k, false });
        g.fillEllipse (circle (c, k));

        g.setGradientFill (vertical (juce::Colour (h ? 0x55ffffff : 0x3dffffff), c - k, juce::Colour (0x06ffffff), c + k));
        g.drawEllipse (circle (c, k - 0.9f * u), 1.6f * u);

        g.setColour (juce::Colour (0xd808080b));
        g.fillEllipse (circle (c, w + e));

        g.setGradientFill (vertical (juce::Colour (h ? 0xff282930 : 0xff23242a), c - w, juce::Colour (0xff101014), c + w));
        g.fillEllipse (circle (c, w));

        melatonin::InnerShadow well { juce::Colour (0x98000000), (int) std::max (0.08f * D, 4.0f * u),
                                      { 0, juce::roundToInt (0.035f * D) }, 0 };
        well.render (g, circlePath (c, w));

        g.setGradientFill (vertical (juce::Colour (0x2affffff), c - w, juce::Colour (0x00ffffff), c + w));
        g.drawEllipse (circle (c, w - 0.6f * u), e);

        return image;
    }

    int clampDiameter (int d) noexcept { return juce::jlimit (24, 140, d); }
    int clampScale (int s) noexcept { return juce::jlimit (2, 4, s); }
} // namespace

int knobBodyKey (int diameter, bool highlighted, int scale) noexcept
{
    return clampDiameter (diameter) * 16 + clampScale (scale) * 2 + (highlighted ? 1 : 0);
}

const juce::Image& knobBodyImage (int diameter, bool highlighted, int scale)
{
    static std::map<int, juce::Image> cache;

    const int key = knobBodyKey (diameter, highlighted, scale);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    return cache.emplace (key, renderBody (clampDiameter (diameter), highlighted, clampScale (scale))).first->second;
}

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
        tick.lit = p + 0.004f >= t && p > 0.003f;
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

    for (const auto& tick : knobTicks (m, p))
    {
        const juce::uint32 argb = tick.lit ? (tick.major ? 0xfff2f3f7 : 0xffb8bbc4) : (tick.major ? 0xff727580 : 0xff474952);
        g.setColour (juce::Colour (argb).withMultipliedAlpha (alpha));
        g.drawLine ({ pointOnCircle (centre, tick.innerRadius, tick.angle), pointOnCircle (centre, tick.outerRadius, tick.angle) },
                    tick.major ? 1.25f : 0.9f);
    }

    g.setColour (juce::Colour (0xff686b75).withMultipliedAlpha (0.85f * alpha));
    g.fillEllipse (cx - 0.8f, cy - 0.475f * m - 2.6f, 1.6f, 1.6f);
    g.drawLine (cx, cy + 0.72f * 0.56f * m + 0.5f, cx, cy + 0.435f * m - 0.5f, 1.0f);

    {
        const int scale = clampScale ((int) std::ceil (g.getInternalContext().getPhysicalPixelScaleFactor()));
        const auto& body = knobBodyImage (juce::roundToInt (0.72f * m), hover || pressed, scale);
        const float side = (float) body.getWidth() / (float) scale;

        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (alpha);
        g.drawImage (body, juce::Rectangle<float> (side, side).withCentre (centre));
    }

    const float D = 0.72f * m;
    const float angle = knobAngle (p);
    juce::Path pointer;
    pointer.startNewSubPath (pointOnCircle (centre, 0.27f * D, angle));
    pointer.lineTo (pointOnCircle (centre, 0.39f * D, angle));

    if (hover || pressed)
    {
        g.setColour (juce::Colours::white.withAlpha (0.28f * alpha));
        g.strokePath (pointer, roundStroke (3.4f));
    }
    g.setColour ((pressed ? juce::Colours::white : juce::Colour (0xffe8e9ee)).withMultipliedAlpha (alpha));
    g.strokePath (pointer, roundStroke (1.65f));
}

} // namespace Tavi::Theme
