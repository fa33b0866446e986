#include "editor/ThemeFonts.h"

namespace Tavi::Theme
{

namespace
{
    // A font of the given typeface and height, optionally bold. This is the one place that
    // builds editor fonts; JUCE 7 has no juce::FontOptions, so the style goes in as flags.
    juce::Font makeFont (const juce::String& typefaceName, float height, bool bold)
    {
        return juce::Font (typefaceName, height, bold ? juce::Font::bold : juce::Font::plain);
    }
} // namespace

juce::Font uiFont (float height, bool bold)
{
    return makeFont (juce::Font::getDefaultSansSerifFontName(), height, bold);
}

juce::Font monoFont (float height, bool bold)
{
    return makeFont (juce::Font::getDefaultMonospacedFontName(), height, bold);
}

} // namespace Tavi::Theme
