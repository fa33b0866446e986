#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Comparisons of the pictures an editor shows in a host's window.
namespace Tavi::Testing
{

// The mean difference of two pictures of one size, per colour channel (0 to 255).
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double total = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return total / (3.0 * a.getWidth() * a.getHeight());
}

// Share of the 2 x 2 blocks of pixels (one logical pixel at scale 2) whose pixels differ: detail
// finer than a logical pixel. A picture drawn at scale 1 and enlarged has none.
inline double finerThanALogicalPixel (const juce::Image& image)
{
    int detailed = 0, count = 0;
    for (int y = 0; y + 1 < image.getHeight(); y += 2)
        for (int x = 0; x + 1 < image.getWidth(); x += 2, ++count)
        {
            float lo = 1.0f, hi = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                const auto b = image.getPixelAt (x + (k & 1), y + (k >> 1)).getBrightness();
                lo = std::min (lo, b);
                hi = std::max (hi, b);
            }
            detailed += hi - lo > 0.04f ? 1 : 0;
        }
    return count > 0 ? (double) detailed / count : 0.0;
}

} // namespace Tavi::Testing
