// The editor at display scales and sizes: crisp images at the display's density, labels that
// fit their controls, and captions and labels that can be read.

#include "editor/ThemeFonts.h"
#include "overlays/OverlayTestSupport.h"

#include <cmath>

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // WCAG 2 contrast of a colour drawn over an opaque background (alpha composited first).
    double contrast (juce::Colour text, juce::Colour background)
    {
        const auto linear = [] (float c) { return c <= 0.04045f ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4); };
        const auto luminance = [&] (juce::Colour c)
        { return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue()); };
        const auto drawn = background.overlaidWith (text);
        const auto a = luminance (drawn), b = luminance (background);
        return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
    }

    // Share of the 2 x 2 blocks of pixels (one logical pixel at scale 2) whose pixels differ: detail
    // finer than a logical pixel. A picture drawn at scale 1 and enlarged has none.
    double finerThanALogicalPixel (const juce::Image& image, juce::Rectangle<int> logicalArea)
    {
        int detailed = 0, count = 0;
        for (int y = logicalArea.getY(); y < logicalArea.getBottom(); ++y)
            for (int x = logicalArea.getX(); x < logicalArea.getRight(); ++x, ++count)
            {
                float lo = 1.0f, hi = 0.0f;
                for (int k = 0; k < 4; ++k)
                {
                    const auto b = image.getPixelAt (2 * x + (k & 1), 2 * y + (k >> 1)).getBrightness();
                    lo = std::min (lo, b);
                    hi = std::max (hi, b);
                }
                detailed += hi - lo > 0.04f ? 1 : 0;
            }
        return count > 0 ? (double) detailed / count : 0.0;
    }
} // namespace

class EditorScale : public EditorFixture
{
};

// At 1, 1.5 and 2 the editor's image is its size times the scale, drawn at that density: at 2
// it holds detail finer than a logical pixel in every part, and drawn down it is the picture at 1.
TEST_F (EditorScale, SnapshotsAtEachScaleAreCrisp)
{
    processor->presets.loadFactoryPreset (0, true);
    processBlocks (8);
    editor->timerCallback();

    const auto one = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (one.getWidth(), 780);

    struct Case { float scale; int w, h; };
    for (const auto& c : { Case { 1.5f, 1170, 915 }, Case { 2.0f, 1560, 1220 } })
    {
        SCOPED_TRACE (c.scale);
        const auto image = EditorTest::snapshot (*editor, "editor-at-" + juce::String (c.scale, 1), c.scale);
        ASSERT_EQ (image.getWidth(), c.w);
        ASSERT_EQ (image.getHeight(), c.h);
        if (c.scale == 2.0f)
        {
            // Measured: 0.11 in the rows, 0.02 in the mostly flat field; enlarged from scale 1, 0.02 and 0.001.
            EXPECT_GT (finerThanALogicalPixel (image, editor->getKnobRowBounds()), 0.06);
            EXPECT_GT (finerThanALogicalPixel (image, editor->getToggleRowBounds()), 0.06);
            EXPECT_GT (finerThanALogicalPixel (image, editor->getRadar().getBounds()), 0.01);
        }

        // Drawn down to one pixel per logical pixel, it is the same picture.
        juce::Image down (juce::Image::ARGB, 780, 610, true);
        {
            juce::Graphics g (down);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (image, down.getBounds().toFloat());
        }
        EXPECT_LT (EditorTest::compareImages (down, one).meanAbsolute, 3.0);
    }
}

// At the smallest window every label fits inside its control, without squeezing it much.
TEST_F (EditorScale, LabelsFitAtTheSmallestSize)
{
    editor->setSize (700, 550);
    processor->setParameterPlain (ParamIDs::bypass, 1.0f, true);
    processor->setParameterPlain (ParamIDs::dualMode, 1.0f, true);
    processor->setParameterPlain (ParamIDs::reverseDir, 1.0f, true);
    processor->setParameterPlain (ParamIDs::headModel, 1.0f, true);
    editor->timerCallback();

    std::vector<juce::TextButton*> buttons { &editor->getPrevButton(), &editor->getNextButton(), &editor->getMidiButton(),
                                             &editor->getActiveButton(), &editor->getInfoButton(), &editor->getSyncButton(),
                                             &editor->getDualButton(), &editor->getDirectionButton(), &editor->getReactButton(),
                                             &editor->getHeadModelButton() };
    for (int i = 0; i < TaviAudioProcessorEditor::numModes; ++i)
        buttons.push_back (&editor->getModeButton (i));

    for (auto* b : buttons)
    {
        const auto font = Theme::TaviLookAndFeel::buttonTextFont (b->getButtonText(), b->getWidth());
        EXPECT_LE (font.getStringWidthFloat (b->getButtonText()), (float) b->getWidth() - 9.0f) << b->getButtonText();
        EXPECT_GE (font.getHorizontalScale(), 0.85f) << b->getButtonText();
    }

    for (int slot = 0; slot < 7; ++slot)
    {
        auto& knob = editor->getKnobForSlot (slot);
        const auto width = Theme::uiFont (9.4f, true).withExtraKerningFactor (0.04f).getStringWidthFloat (knob.getLabel());
        EXPECT_LE (width, (float) knob.getWidth() - 8.0f) << knob.getLabel();
    }

    // The radar's caption ends before its FRONT label.
    auto& radar = editor->getRadar();
    const auto captionWidth = Theme::uiFont (9.2f, true).withExtraKerningFactor (0.06f).getStringWidthFloat (radar.getCaption());
    EXPECT_LE (captionWidth, radar.captionRoom());
    EXPECT_TRUE (radar.getCaption().contains ("FRONT")) << "it says what a double-click does";
}

// Captions and labels read at 4.5 : 1 or better on the surfaces they are drawn on.
TEST (EditorContrast, CaptionsAndLabels)
{
    using namespace Theme;
    const auto panel = surfaceRaised.interpolatedWith (surfaceLow, 0.5f);
    const auto field = insetTop.interpolatedWith (insetBottom, 0.5f);
    const auto button = buttonTop.interpolatedWith (buttonBottom, 0.5f);
    const auto menu = menuTop.interpolatedWith (menuBottom, 0.5f);
    const auto card = popoverTop.interpolatedWith (popoverBottom, 0.5f);
    const auto sidebar = panel.overlaidWith (sidebarShade);

    struct Case { const char* what; juce::Colour text, background; };
    const Case cases[] {
        { "radar caption and axis labels", textMuted, field },
        { "radar caption over the field's lightest part", textMuted, bgAbyss.interpolatedWith (radarGlow, 0.3f) },
        { "knob label", textMuted, panel },
        { "knob value", textSecondary.withAlpha (0.86f), panel },
        { "LFO knob label", accentBright.withAlpha (0.95f), panel },
        { "locked knob label", amber.withAlpha (0.95f), panel },
        { "button label", textMuted.brighter (0.2f), button },
        { "menu item", textSecondary, menu },
        { "menu section header", accentBright.withAlpha (0.78f), menu },
        { "tooltip", textSecondary, menu },
        { "browser section header", textMuted, sidebar },
        { "browser search placeholder", textMuted, field },
        { "browser row subtitle", textMuted.brighter (0.14f), panel },
        { "pill ENTER hint", textMuted, field },
        { "LFO card labels", textMuted, card },
        { "MIDI map hint", textPrimary, midiBadge.withAlpha (1.0f) },
        { "failure in the pill", warning, button },
        { "failure notice in the browser", warning, popoverTop },
        { "delete question of an armed row", warning, panel.overlaidWith (warning.withAlpha (0.12f)) },
        { "DELETE on its button", bgAbyss, warning },
    };
    for (const auto& c : cases)
        EXPECT_GE (contrast (c.text, c.background), 4.5) << c.what;
}
