#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace melatonin::detail
{

// Widths (odd) of three successive box filters whose combination approximates a
// Gaussian of the given standard deviation.
std::array<int, 3> boxWidthsForGaussian (float sigma) noexcept;

// How far (in pixels) the three boxes together spread a single pixel.
int blurExtent (float sigma) noexcept;

// Blurs a single-channel image in place with three horizontal and three vertical box
// passes; pixels outside the image count as transparent.
void blurSingleChannel (juce::Image& image, float sigma);

} // namespace melatonin::detail
