/*
 * Places the LFO card beside its knob and formats a depth as a signed percentage.
 */
#include "overlays/LfoPopoverGeometry.h"

#include <cmath>

namespace Tavi
{

juce::Rectangle<int> LfoCard::placeFor (juce::Rectangle<int> anchor, int popoverWidth, int popoverHeight)
{
    auto x = anchor.getX() + anchor.getWidth() / 2 - width / 2;
    // The inner jmax keeps the upper limit at 12 or more, so in a popover too narrow for the card
    // the left margin wins.
    x = x < 12 ? 12 : juce::jmin (x, juce::jmax (12, popoverWidth - width - 12));

    auto y = anchor.getY() >= height + 20 ? anchor.getY() - height - 8 : anchor.getBottom() + 8;
    y = y < 12 ? 12 : juce::jmin (y, juce::jmax (12, popoverHeight - height - 12));

    return { x, y, width, height };
}

juce::String lfoDepthText (double value)
{
    const auto r = (int) std::round (value * 100.0);
    return (r > 0 ? "+" : "") + juce::String (r) + "%";
}

} // namespace Tavi
