#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The shared, extremely faint 128 x 128 grain tile, built once on first use.
const juce::Image& noiseTexture();

} // namespace Tavi::Theme
