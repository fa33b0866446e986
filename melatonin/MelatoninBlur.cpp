/*
 * Approximates a Gaussian blur with three running-sum box filters per axis, so the cost per pixel
 * does not grow with the blur radius. The widths chosen from sigma drive both the blur and the
 * reported extent, which lets callers reserve exactly the border the blur can reach.
 */
#include "melatonin/MelatoninBlur.h"

#include <cmath>
#include <vector>

namespace melatonin::detail
{

std::array<int, 3> boxWidthsForGaussian (float sigma) noexcept
{
    constexpr int n = 3;
    const double variance = (double) sigma * (double) sigma;
    // For sigma 2 the ideal width is sqrt(17), about 4.1, which floors to 4 and drops to the odd
    // 3, making the upper width 5. The ideal lower count is -24 / -16 = 1.5, rounded to 2, so the
    // widths are 3, 3, 5 and blurExtent gives 1 + 1 + 2 = 4.
    int lower = (int) std::floor (std::sqrt (12.0 * variance / n + 1.0));
    if (lower % 2 == 0)
        --lower;
    lower = std::max (1, lower);
    const int upper = lower + 2;

    const double idealLowerCount = (12.0 * variance - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int lowerCount = juce::jlimit (0, n, (int) std::round (idealLowerCount));

    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i)
        widths[(size_t) i] = i < lowerCount ? lower : upper;
    return widths;
}

int blurExtent (float sigma) noexcept
{
    if (sigma <= 0.0f)
        return 0;

    int extent = 0;
    for (auto w : boxWidthsForGaussian (sigma))
        extent += (w - 1) / 2;
    return extent;
}

namespace
{
    // One box pass along a line of n samples spaced by stride, zero outside.
    void boxPass (const float* src, float* dst, int n, int stride, int radius)
    {
        // Dividing by the full width even near the ends is what makes outside samples count as
        // zero.
        const float scale = 1.0f / (float) (2 * radius + 1);
        float sum = 0.0f;
        for (int i = 0; i <= radius && i < n; ++i)
            sum += src[i * stride];

        for (int i = 0; i < n; ++i)
        {
            // The sum is stored before the window slides. src and dst must be different buffers,
            // because the sample leaving the window is read after its position in dst was written.
            dst[i * stride] = sum * scale;
            if (const int entering = i + radius + 1; entering < n)
                sum += src[entering * stride];
            if (const int leaving = i - radius; leaving >= 0)
                sum -= src[leaving * stride];
        }
    }
} // namespace

void blurSingleChannel (juce::Image& image, float sigma)
{
    if (sigma <= 0.0f || ! image.isValid())
        return;

    jassert (image.getFormat() == juce::Image::SingleChannel);
    const int w = image.getWidth();
    const int h = image.getHeight();

    // Float buffers keep the fractions between passes; rounding to bytes happens once, at the end.
    std::vector<float> a ((size_t) (w * h)), b ((size_t) (w * h));
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a[(size_t) (y * w + x)] = (float) *data.getPixelPointer (x, y);
    }

    const auto widths = boxWidthsForGaussian (sigma);
    float* src = a.data();
    float* dst = b.data();

    for (auto width : widths)
    {
        for (int y = 0; y < h; ++y)
            boxPass (src + y * w, dst + y * w, w, 1, (width - 1) / 2);
        std::swap (src, dst);
    }

    for (auto width : widths)
    {
        for (int x = 0; x < w; ++x)
            boxPass (src + x, dst + x, h, w, (width - 1) / 2);
        std::swap (src, dst);
    }

    // Each pass ended with a swap, so src points at the latest result.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *data.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (src[y * w + x]));
}

} // namespace melatonin::detail
