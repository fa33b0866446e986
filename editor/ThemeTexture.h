#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The shared, extremely faint 128 x 128 grain tile, built once on first use.
const juce::Image& noiseTexture();

// The window's surface: bgBase with the grain tiled over it at opacity 0.18, anchored at the
// window's origin (given in g's coordinates, so that a child paints the same grain).
void fillWindowBackground (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> windowOrigin = {});

} // namespace Tavi::Theme
