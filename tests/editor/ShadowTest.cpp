/*
 * Renders blurs, drop shadows, inner shadows and theme panels into off-screen images, then checks
 * them through the alpha of chosen pixels. The cache tests instead count real blurs, as
 * differences of a running counter. That cache is shared by all drawing in the process, so they
 * clear it before reading their starting count, and later counts build on earlier draws in the
 * same test.
 */
#include "EditorTestSupport.h"
#include "melatonin/MelatoninBlur.h"
#include "melatonin/MelatoninShadows.h"
#include "editor/ThemeSurfaces.h"

using namespace Tavi;

namespace
{
    juce::Image transparentImage (int w, int h) { return { juce::Image::ARGB, w, h, true }; }

    juce::Path rectPath (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addRectangle (x, y, w, h);
        return p;
    }
} // namespace

TEST (ShadowBlur, ThreeBoxesMatchTheGaussianVariance)
{
    for (float sigma : { 1.5f, 3.0f, 5.0f, 8.0f, 13.0f, 20.0f })
    {
        double variance = 0.0;
        // Variances add when box filters run one after another, and a box of w pixels has variance
        // (w * w - 1) / 12. Three boxes of 9, for example, give sqrt (20) = 4.47, which would pass
        // for sigma 5, where the tolerance is 0.9.
        for (int w : melatonin::detail::boxWidthsForGaussian (sigma))
        {
            // An odd width has a centre pixel, so the box does not shift the image by half a
            // pixel.
            EXPECT_EQ (w % 2, 1) << sigma;
            variance += (w * w - 1) / 12.0;
        }
        EXPECT_NEAR (std::sqrt (variance), sigma, 0.12 * sigma + 0.3) << sigma;
    }
}

TEST (ShadowBlur, SpreadsAnEdgeLikeAGaussianAndKeepsTheMass)
{
    constexpr int size = 120;
    constexpr float sigma = 5.0f;
    juce::Image image (juce::Image::SingleChannel, size, size, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // The square covers pixels 40 to 79, leaving 40 pixels, or eight sigmas, on every side.
        // The blur therefore loses no mass over the image border.
        g.fillRect (40, 40, 40, 40);
    }

    const auto massOf = [&]
    {
        double m = 0.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                m += image.getPixelAt (x, y).getAlpha();
        return m;
    };

    const double before = massOf();
    melatonin::detail::blurSingleChannel (image, sigma);
    EXPECT_NEAR (massOf(), before, before * 0.01);

    // Row 60 is about 20 pixels, four sigmas, from the square's top and bottom, so this profile
    // behaves like a one-dimensional blur of the left and right edges.
    const auto at = [&] (int x) { return image.getPixelAt (x, 60).getAlpha(); };
    EXPECT_NEAR (at (60), 255, 2);                     // the middle stays solid
    EXPECT_NEAR ((at (39) + at (40)) / 2.0, 127.5, 8); // half at the edge
    // The Gaussian tail outside the edge: pixel 35's centre lies 4.5 pixels out.
    EXPECT_NEAR (at (35), 255 * 0.5 * std::erfc (4.5 / (sigma * std::sqrt (2.0))), 8);
    // Pixel 24's centre is 15.5 pixels outside the edge, or 3.1 sigmas, where a true Gaussian
    // would leave about 0.25 of 255.
    EXPECT_LE (at (24), 1); // nothing past the filter's reach
    for (int d : { 1, 5, 9 })
        EXPECT_EQ (at (40 - d), at (79 + d)) << d; // symmetric about the square's centre
}

TEST (ShadowRender, DropShadowFallsOutsideWithItsOffset)
{
    auto image = transparentImage (100, 100);
    {
        juce::Graphics g (image);
        // The offset moves the shadow of the square from rows 30-69 down to rows 36-75.
        melatonin::DropShadow shadow { juce::Colours::black, 10, { 0, 6 }, 0 };
        shadow.render (g, rectPath (30, 30, 40, 40));
    }

    // Row 74 is still inside the moved shadow, while row 26 is almost 10 pixels above it. Without
    // the offset both would lie just outside the square, at nearly equal alpha.
    const int below = image.getPixelAt (50, 74).getAlpha();
    const int above = image.getPixelAt (50, 26).getAlpha();
    EXPECT_GT (below, above + 40);
    // Nothing fills the path itself, so this alpha comes from the shadow alone.
    EXPECT_GT (image.getPixelAt (50, 50).getAlpha(), 240);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 74).getRed(), 0);
}

TEST (ShadowRender, InnerShadowStaysInsideAndFollowsTheOffset)
{
    auto image = transparentImage (100, 100);
    const auto path = rectPath (20, 20, 60, 60);
    {
        juce::Graphics g (image);
        melatonin::InnerShadow shadow { juce::Colour (0xff000000), 6, { 0, 3 }, 0 };
        shadow.render (g, path);
    }

    for (auto [x, y] : { std::pair { 10, 50 }, { 50, 10 }, { 50, 90 }, { 90, 50 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // Rows 21 and 78 are each the second row inside their edge, so they would match without the
    // offset. Moving the shadow down thickens it at the top and thins it at the bottom.
    const int nearTop = image.getPixelAt (50, 21).getAlpha();
    const int nearBottom = image.getPixelAt (50, 78).getAlpha();
    EXPECT_GT (nearTop, 150);
    EXPECT_GT (nearTop, nearBottom + 60);
    EXPECT_LT (image.getPixelAt (50, 50).getAlpha(), 3);
}

TEST (ShadowCache, AnUnchangedPanelBlursNothingTheSecondTime)
{
    melatonin::cache::clear();
    auto image = transparentImage (300, 200);
    juce::Graphics g (image);

    const int start = melatonin::cache::blurCount();
    Theme::drawPanel (g, { 20, 20, 200, 120 }, 12.0f);
    const int firstDraw = melatonin::cache::blurCount() - start;
    EXPECT_EQ (firstDraw, 2); // two shadow layers

    Theme::drawPanel (g, { 20, 20, 200, 120 }, 12.0f);
    // The panel moves by 21 and 13 pixels. A cache entry that depended on the whole-pixel position
    // would blur again here.
    Theme::drawPanel (g, { 41, 33, 200, 120 }, 12.0f); // moved by whole pixels
    EXPECT_EQ (melatonin::cache::blurCount() - start, firstDraw);

    Theme::drawPanel (g, { 20, 20, 210, 120 }, 12.0f); // resized
    EXPECT_EQ (melatonin::cache::blurCount() - start, firstDraw + 2);

    juce::Path ellipse;
    ellipse.addEllipse (20, 20, 200, 120); // same bounds, other shape
    // A single layer adds one blur, for a total of 2 + 2 + 1 = 5. A cache that compared bounds
    // alone could confuse this ellipse with the first panel.
    melatonin::DropShadow { juce::Colour (0x80000000), 10, { 0, 4 }, 0 }.render (g, ellipse);
    EXPECT_EQ (melatonin::cache::blurCount() - start, firstDraw + 3);
}

TEST (ShadowCache, RendersAtThePhysicalPixelScale)
{
    melatonin::cache::clear();
    const int start = melatonin::cache::blurCount();
    const auto path = rectPath (10, 10, 40, 30);
    const melatonin::DropShadow shadow { juce::Colours::black, 8, { 0, 2 }, 0 };

    auto single = transparentImage (60, 60);
    auto doubled = transparentImage (120, 120);
    {
        juce::Graphics g1 (single);
        shadow.render (g1, path);
        juce::Graphics g2 (doubled);
        // The path keeps its logical coordinates, and the transform makes it cover twice as many
        // pixels each way.
        g2.addTransform (juce::AffineTransform::scale (2.0f));
        shadow.render (g2, path);
    }
    // Each scale needs its own blur, even though the shadow and path are the same. One blur would
    // mean that the second image reused the result of the first.
    EXPECT_EQ (melatonin::cache::blurCount() - start, 2);

    // The same logical shadow at either density.
    for (auto [x, y] : { std::pair { 30, 46 }, { 55, 25 }, { 5, 5 } })
        EXPECT_NEAR (single.getPixelAt (x, y).getAlpha(), doubled.getPixelAt (2 * x, 2 * y).getAlpha(), 12) << x << "," << y;
}
