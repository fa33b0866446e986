#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The platform's default sans-serif face at the given height, bold or regular.
juce::Font uiFont (float height, bool bold = false);

// The platform's default monospaced face; used for numeric values.
juce::Font monoFont (float height, bool bold = false);

} // namespace Tavi::Theme
