#pragma once

#include <juce_graphics/juce_graphics.h>

namespace melatonin::detail
{

// What a blurred mask is made of. The path is in the mask's own pixel coordinates.
struct MaskRequest
{
    const juce::Path& path;
    int width = 0;
    int height = 0;
    float sigma = 0.0f;                 // Gaussian standard deviation in pixels
    float spread = 0.0f;                // grows the shape (drop) or shrinks the hole (inner)
    juce::Point<float> innerOffset {};  // where the hole sits, inner shadows only
    bool inner = false;                 // inner: everything but the (offset) path is solid
};

// Returns the blurred single-channel mask for the request, rendering it only when no
// identical request is cached. The least recently used masks go when the cache is full.
juce::Image findOrRenderMask (const MaskRequest& request);

} // namespace melatonin::detail
