#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace Tavi::Theme
{

// Drawing that changes only with its size, the display's pixel scale and a key its owner
// gives (whatever else the drawing depends on): rendered into an image at the display's
// pixel density when one of them changes, and otherwise only copied to the screen.
class LayerCache
{
public:
    // An opaque layer is kept without alpha, so that drawing it is a plain copy.
    explicit LayerCache (bool opaque = false) : opaqueLayer (opaque) {}

    // Draws the layer at area (in g's coordinates). paintLayer draws in the layer's own
    // coordinates, (0, 0) at the area's top-left, and runs only when the image is stale.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paintLayer);

    void clear() noexcept { image = {}; }
    int getRenderCount() const noexcept { return renders; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    static constexpr int bandRows = 32; // logical pixels

    void drawPart (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> visible) const;

    bool opaqueLayer;
    juce::Image image;
    int width = 0, height = 0;
    float scale = 0.0f;
    std::uint64_t key = 0;
    int renders = 0;
};

} // namespace Tavi::Theme
