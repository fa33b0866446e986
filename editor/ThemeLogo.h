#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The product logo (white on transparent), fitted to the height of the area and
// left-aligned; falls back to the product name when the image is missing.
void drawLogo (juce::Graphics& g, juce::Rectangle<float> area);

// The decoded logo image, or an invalid image when the module holds none.
juce::Image logoImage();

} // namespace Tavi::Theme
