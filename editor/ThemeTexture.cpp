/*
 * Generates a noise tile in memory and lays it over the window colour. The tile is made once and
 * shared by its callers, so they must treat it as read-only.
 */
#include "editor/ThemeTexture.h"
#include "editor/ThemePalette.h"

#include <cstdint>

namespace Tavi::Theme
{

namespace
{
    juce::Image makeGrain()
    {
        constexpr int side = 128;
        juce::Image image (juce::Image::ARGB, side, side, true);

        // A xorshift generator with a fixed seed, so the grain is the same on each run. The state
        // must not start at zero, because it would then stay zero.
        std::uint32_t state = 1821285621u;
        const auto step = [&state]
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };

        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const auto t1 = step();
                const auto t2 = step();
                // Averaging two uniform values favours the middle; n runs from -0.5 to 0.5.
                const float n = ((float) (t2 & 0xffffu) / 65535.0f + (float) (t1 & 0xffffu) / 65535.0f - 1.0f) * 0.5f;

                // The cast truncates, so alpha is only 0 to 2: n = 0.4 gives 1.2 and becomes 1,
                // while n = 0.2 gives 0.
                if (n >= 0.0f)
                    image.setPixelAt (x, y, juce::Colour::fromRGBA (255, 255, 255, (juce::uint8) (int) (n * 3.0f)));
                else
                    image.setPixelAt (x, y, juce::Colour::fromRGBA (0, 0, 0, (juce::uint8) (int) (-n * 4.0f)));
            }
        }
        return image;
    }
} // namespace

const juce::Image& noiseTexture()
{
    static const juce::Image grain = makeGrain();
    return grain;
}

void fillWindowBackground (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> windowOrigin)
{
    g.setColour (bgBase);
    g.fillRect (area);
    juce::Graphics::ScopedSaveState saved (g);
    g.setTiledImageFill (noiseTexture(), windowOrigin.x, windowOrigin.y, 0.18f);
    g.fillRect (area);
}

} // namespace Tavi::Theme
