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

    // Only the part inside the clip: the renderer builds its clip shape over the whole image
    // it is given. One image pixel per device pixel, so at a whole-pixel offset this is a copy.
    const auto visible = g.getClipBounds().getIntersection (area);
    if (visible.isEmpty())
        return;
    const auto part = (visible - area.getPosition()).toFloat().transformedBy (juce::AffineTransform::scale (scale))
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    if (part.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f); // an image is drawn at the alpha of the current colour
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image.getClippedImage (part),
                            juce::AffineTransform::translation ((float) part.getX(), (float) part.getY())
                                .scaled (1.0f / scale)
                                .translated ((float) area.getX(), (float) area.getY()));
}

} // namespace Tavi::Theme
