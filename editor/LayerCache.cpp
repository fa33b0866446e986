#include "editor/LayerCache.h"

#include <cmath>

namespace Tavi::Theme
{

void LayerCache::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t newKey,
                       const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (area.isEmpty())
        return;

    const float newScale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (image.isNull() || area.getWidth() != width || area.getHeight() != height || newScale != scale || newKey != key)
    {
        width = area.getWidth();
        height = area.getHeight();
        scale = newScale;
        key = newKey;
        image = juce::Image (opaqueLayer ? juce::Image::RGB : juce::Image::ARGB, (int) std::ceil ((float) width * scale),
                             (int) std::ceil ((float) height * scale), true);
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));
        paintLayer (layer);
        ++renders;
    }

    // Only the parts inside the clip, in bands of rows: the renderer builds the clip's shape
    // over the whole of what it is given, so a clip of a few small areas far apart (a knob's
    // arc, the meter, the radar) would cost a copy of everything between them. One image pixel
    // per device pixel, so at a whole-pixel offset each band is a copy. At a fractional scale
    // the bands' edges would fall inside device pixels and blend twice, and a small layer with
    // alpha gains nothing: one piece there.
    const auto visible = g.getClipBounds().getIntersection (area);
    if (! opaqueLayer || scale != std::round (scale) || visible.getHeight() <= 2 * bandRows)
    {
        drawPart (g, area, visible);
        return;
    }
    for (int y = visible.getY(); y < visible.getBottom(); y += bandRows)
    {
        const auto band = visible.withY (y).withHeight (std::min (bandRows, visible.getBottom() - y));
        if (g.clipRegionIntersects (band))
            drawPart (g, area, band);
    }
}

void LayerCache::drawPart (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> visible) const
{
    const auto part = (visible - area.getPosition()).toFloat().transformedBy (juce::AffineTransform::scale (scale))
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    if (part.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (visible);
    g.setOpacity (1.0f); // an image is drawn at the alpha of the current colour
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::translation ((float) part.getX(), (float) part.getY())
                                .scaled (1.0f / scale)
                                .translated ((float) area.getX(), (float) area.getY()));
}

} // namespace Tavi::Theme
