/*
 * Draws the logo from an image embedded in the binary, or bold text in its place when that image
 * cannot be had.
 */
#include "editor/ThemeLogo.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"

#include <BinaryData.h>

namespace Tavi::Theme
{

juce::Image logoImage()
{
    int size = 0;
    // The image cache keeps the decoded picture for a while, so repeated paints need not decode it
    // each time.
    if (const auto* data = TaviBinary::getNamedResource ("tavi_logo_png", size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

void drawLogo (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto image = logoImage();
    if (! image.isValid())
    {
        g.setColour (textPrimary);
        g.setFont (uiFont (14.0f, true));
        g.drawText ("TAVI", area, juce::Justification::centredLeft, false);
        return;
    }

    const float iw = (float) image.getWidth(), ih = (float) image.getHeight();
    // The tightest limit wins: a 400 by 100 image in a 200 by 40 area is scaled by 0.21, not 0.5,
    // and comes out 84 by 21.
    const float scale = std::min (area.getWidth() / iw, std::min (21.0f, area.getHeight() - 6.0f) / ih);
    const float dh = scale * ih;

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (0.96f);
    g.drawImage (image, { area.getX(), area.getCentreY() - dh / 2.0f, scale * iw, dh });
}

} // namespace Tavi::Theme
