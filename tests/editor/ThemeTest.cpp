/*
 * Checks the theme's fonts, grain tile, logo and control surfaces by measuring text or by drawing
 * into off-screen images and reading pixels back. Expected values are worked out from the
 * geometry, the noise distribution or the alpha blending, with tolerances for rounding and
 * antialiasing. The inset field is judged by whether drawing it raises the shadow cache's blur
 * count, so the cache has to be emptied before each size.
 */
#include "EditorTestSupport.h"
#include "melatonin/MelatoninShadows.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemeLogo.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"

using namespace Tavi;

TEST (ThemeFonts, UiIsSansAndMonoHasFixedAdvance)
{
    const auto ui = Theme::uiFont (10.5f, true);
    EXPECT_TRUE (ui.isBold());
    EXPECT_FLOAT_EQ (ui.getHeight(), 10.5f);
    EXPECT_FALSE (Theme::uiFont (11.6f).isBold());

    const auto mono = Theme::monoFont (10.0f);
    EXPECT_EQ (mono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("iiii"), mono.getStringWidthFloat ("MMMM"));
    // The same strings must differ clearly in the proportional font, which shows that equal widths
    // are a property of the monospaced one.
    EXPECT_GT (ui.getStringWidthFloat ("MMMM"), ui.getStringWidthFloat ("iiii") * 1.5f);
}

TEST (ThemeTexture, GrainIsOneFaintSharedTile)
{
    const auto& grain = Theme::noiseTexture();
    // Equal addresses prove that both calls return the same image, not two equal copies.
    EXPECT_EQ (&grain, &Theme::noiseTexture());
    ASSERT_EQ (grain.getWidth(), 128);
    ASSERT_EQ (grain.getHeight(), 128);

    int light = 0, dark = 0, maxAlpha = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto p = grain.getPixelAt (x, y);
            maxAlpha = std::max (maxAlpha, (int) p.getAlpha());
            // Fully transparent pixels count as neither. At alpha 1 the colour is either white or
            // black, so any threshold between them separates the two.
            if (p.getAlpha() > 0)
                (p.getRed() > 128 ? light : dark)++;
        }
    // n is triangular on [-0.5, 0.5]: white alpha 1 needs n >= 1/3, black alpha 1 needs n <= -1/4.
    EXPECT_LE (maxAlpha, 1);
    // The tail beyond t holds 2 * (0.5 - t)^2 of a triangular distribution: 1/18 of the 16384
    // pixels, or about 910, for white. The tolerance of 60 is about two standard deviations of
    // such a count.
    EXPECT_NEAR (light, 2.0 * std::pow (0.5 - 1.0 / 3.0, 2.0) * 128 * 128, 60);
    // The same formula with t = 0.25 gives 1/8 of the pixels, or 2048.
    EXPECT_NEAR (dark, 2.0 * std::pow (0.25, 2.0) * 128 * 128, 90);
}

TEST (ThemeLogo, ImageIsWhiteOnTransparentAndFitsItsArea)
{
    const auto logo = Theme::logoImage();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 311);
    EXPECT_EQ (logo.getHeight(), 88);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);

    int opaque = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            if (const auto p = logo.getPixelAt (x, y); p.getAlpha() == 255)
            {
                ++opaque;
                EXPECT_EQ (p.getRed() + p.getGreen() + p.getBlue(), 3 * 255);
            }
    // Makes sure the colour check above saw a real number of pixels, since a logo without opaque
    // ones would pass it unnoticed.
    EXPECT_GT (opaque, 2000);

    // Fitted into the header's 88 x 28 logo area: 21 high, left-aligned, vertically centred.
    juce::Image canvas (juce::Image::ARGB, 120, 60, true);
    {
        juce::Graphics g (canvas);
        Theme::drawLogo (g, { 16, 13, 88, 28 });
    }
    const auto drawnBounds = [&]
    {
        // Grows around each pixel above alpha 40, which leaves out the faintest antialiased
        // fringe. If nothing was drawn it stays at 0, 0, and the left-edge check fails.
        juce::Rectangle<int> b;
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                if (canvas.getPixelAt (x, y).getAlpha() > 40)
                    b = b.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : b.getUnion ({ x, y, 1, 1 });
        return b;
    }();
    EXPECT_GE (drawnBounds.getX(), 16);
    // At 21 high, the 311 x 88 image is 21 * 311 / 88 = 74.2 wide, so it ends within 75 pixels.
    EXPECT_LE (drawnBounds.getRight(), 16 + 75);
    // Centring 21 in 28 leaves 3.5 above and below, so the logo spans 16.5 to 37.5, or pixel rows
    // 16 to 37.
    EXPECT_GE (drawnBounds.getY(), 13 + 3);
    EXPECT_LE (drawnBounds.getBottom(), 13 + 25);
}

TEST (ThemeSurfaces, InsetFieldHasAnInnerShadowOnlyAboveItsMinimumSize)
{
    struct Case { float w, h; bool shadowed; };
    // The first two sizes each fail in one dimension only, at width 26 or height 16. The third is
    // one pixel past both limits.
    const Case cases[] { { 26, 40, false }, { 80, 16, false }, { 27, 17, true }, { 200, 30, true } };

    juce::Image image (juce::Image::ARGB, 240, 60, true);
    juce::Graphics g (image);
    for (const auto& c : cases)
    {
        // Without this, a shadow left in the cache could be drawn without a blur and be taken for
        // a missing one.
        melatonin::cache::clear();
        const int before = melatonin::cache::blurCount();
        Theme::drawInsetField (g, { 4, 4, c.w, c.h }, 6.5f, false, Theme::accentBright);
        EXPECT_EQ (melatonin::cache::blurCount() > before, c.shadowed) << c.w << " x " << c.h;
    }
}

TEST (ThemeSurfaces, SoftButtonDimsWhenDisabledAndTintsWhenActive)
{
    const auto centreOf = [] (bool active, bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        Theme::drawSoftButton (g, { 2, 2, 56, 26 }, active, false, Theme::accent, 6.5f, enabled);
        // The pixel is the exact centre of the button, away from its rim and corners. Each call
        // uses a new image, so no earlier state shows through.
        return image.getPixelAt (30, 15);
    };

    EXPECT_EQ (centreOf (false, true).getAlpha(), 255);
    // A disabled body (alpha 0.42) over its rim (0xd8 alpha, also x 0.42).
    const double rim = 0xd8 / 255.0 * 0.42;
    // Stacked layers multiply what they let through: (1 - 0.42) * (1 - 0.356) = 0.374, so the
    // expected alpha is about 160.
    EXPECT_NEAR (centreOf (false, false).getAlpha(), (1.0 - (1.0 - 0.42) * (1.0 - rim)) * 255, 2);

    const auto on = centreOf (true, true);
    EXPECT_GT (on.getBlue(), on.getRed() + 30); // pulled towards the blue accent
}
