/*
 * Draws each shadow layer by turning the path into a mask request in physical pixels, fetching the
 * blurred mask from the cache, and painting it in the layer's colour back in logical coordinates.
 * Drop and inner shadows share this route and differ in how the offset is applied and in the clip.
 * Working at physical resolution keeps the blur matched to the display scale.
 */
#include "melatonin/MelatoninShadows.h"
#include "melatonin/MelatoninBlur.h"
#include "melatonin/MelatoninShadowCache.h"

#include <cmath>

namespace melatonin
{

namespace
{
    // A mask larger than this (in physical pixels) is not drawn at all.
    constexpr juce::int64 maxMaskPixels = 4096 * 4096;

    // Blur radius to Gaussian standard deviation, the usual design-tool convention.
    float sigmaForRadius (float radius) noexcept { return std::max (0.0f, radius) * 0.5f; }

    void renderLayer (juce::Graphics& g, const juce::Path& path, const ShadowParameters& layer, bool inner)
    {
        if (layer.colour.isTransparent() || path.isEmpty())
            return;

        // The lower bound keeps the later division by scale finite.
        const float scale = std::max (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
        auto shape = path;
        shape.applyTransform (juce::AffineTransform::scale (scale));
        const auto bounds = shape.getBounds();
        if (bounds.isEmpty())
            return;

        const float sigma = sigmaForRadius ((float) layer.radius * scale);
        const float spread = (float) std::max (0, layer.spread) * scale;
        const auto innerOffset = inner ? layer.offset.toFloat() * scale : juce::Point<float> {};

        // The border must hold everything the blur and spread can reach, or the shadow would be
        // cut off at the mask's edge. Radius 4 at scale 1 gives sigma 2 and extent 4, so without
        // spread the margin is 6. An inner shadow also needs room for its shifted hole.
        const int margin = melatonin::detail::blurExtent (sigma) + (int) std::ceil (spread) + 2
                         + (inner ? (int) std::ceil (std::max (std::abs (innerOffset.x), std::abs (innerOffset.y))) : 0);
        const int x0 = (int) std::floor (bounds.getX()) - margin;
        const int y0 = (int) std::floor (bounds.getY()) - margin;
        const int width = (int) std::ceil (bounds.getRight()) + margin - x0;
        const int height = (int) std::ceil (bounds.getBottom()) + margin - y0;
        // The cast comes before the multiplication, so the product is computed in 64 bits.
        if ((juce::int64) width * height > maxMaskPixels)
            return;

        // Moving the shape to the mask's own origin lets it hit the same cache entry after a move
        // by whole physical pixels.
        shape.applyTransform (juce::AffineTransform::translation ((float) -x0, (float) -y0));
        const auto mask = detail::findOrRenderMask ({ shape, width, height, sigma, spread, innerOffset, inner });

        auto toLogical = juce::AffineTransform::translation ((float) x0, (float) y0).scaled (1.0f / scale);
        // A drop shadow's offset enters only here, so layers differing just in offset or colour
        // can share a mask. An inner offset changes the mask itself.
        if (! inner)
            toLogical = toLogical.translated (layer.offset.toFloat());

        juce::Graphics::ScopedSaveState saved (g);
        // The inner mask is solid around the shape as well, and the clip hides that part. The
        // saved state restores the caller's clip and colour afterwards.
        if (inner)
            g.reduceClipRegion (path);
        g.setColour (layer.colour);
        g.drawImageTransformed (mask, toLogical, true);
    }
} // namespace

DropShadow::DropShadow (juce::Colour colour, int radius, juce::Point<int> offset, int spread)
    : layers { { colour, radius, offset, spread } }
{
}

DropShadow::DropShadow (std::initializer_list<ShadowParameters> l) : layers (l) {}

void DropShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    // Later layers are painted over earlier ones.
    for (const auto& layer : layers)
        renderLayer (g, path, layer, false);
}

InnerShadow::InnerShadow (juce::Colour colour, int radius, juce::Point<int> offset, int spread)
    : layers { { colour, radius, offset, spread } }
{
}

InnerShadow::InnerShadow (std::initializer_list<ShadowParameters> l) : layers (l) {}

void InnerShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    for (const auto& layer : layers)
        renderLayer (g, path, layer, true);
}

} // namespace melatonin
