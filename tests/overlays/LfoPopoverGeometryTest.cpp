/*
 * Checks where the LFO card is placed around a knob and how a depth is written as a percentage,
 * using plain numbers without an editor.
 */
#include "overlays/LfoPopoverGeometry.h"

#include <gtest/gtest.h>

using namespace Tavi;

TEST (LfoPopoverGeometry, CardPlacement)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> anchor;
        int w, h;
        juce::Point<int> expected;
    };
    // The gap to the knob is 8 and the margin to the window 12. A knob at y 246 leaves 246 - 8 -
    // 226 = 12, which still fits above; at 245 the card moves below, to 245 + 106 + 8 = 359. The
    // lowest allowed top is 610 - 226 - 12 = 372. When the window is too small, the top and left
    // margins win.
    const Case cases[] {
        { "above, centred on the knob", { 300, 421, 104, 106 }, 780, 610, { 200, 187 } },
        { "exactly room above", { 300, 246, 104, 106 }, 780, 610, { 200, 12 } },
        { "below when the knob is high", { 300, 245, 104, 106 }, 780, 610, { 200, 359 } },
        { "below, then kept inside the bottom", { 300, 200, 104, 500 }, 780, 610, { 200, 372 } },
        { "pulled right at the left edge", { 0, 421, 40, 106 }, 780, 610, { 12, 187 } },
        { "pulled left at the right edge", { 700, 421, 104, 106 }, 780, 610, { 464, 187 } },
        { "popover smaller than the card", { 50, 10, 20, 20 }, 200, 100, { 12, 12 } },
    };
    for (const auto& c : cases)
    {
        const auto card = LfoCard::placeFor (c.anchor, c.w, c.h);
        EXPECT_EQ (card.getPosition(), c.expected) << c.what;
        EXPECT_EQ (card.getWidth(), 304);
        EXPECT_EQ (card.getHeight(), 226);
    }
}

TEST (LfoPopoverGeometry, DepthText)
{
    struct Case { double value; const char* text; };
    // Halves round away from zero, so 12.5 becomes 13 with either sign, and a value that rounds to
    // zero loses its sign.
    const Case cases[] { { 0.38, "+38%" }, { 0.0, "0%" }, { -0.5, "-50%" }, { 0.125, "+13%" }, { -0.125, "-13%" },
                         { 1.0, "+100%" }, { -1.0, "-100%" }, { 0.004, "0%" }, { -0.004, "0%" } };
    for (const auto& c : cases)
        EXPECT_EQ (lfoDepthText (c.value), c.text) << c.value;
}
