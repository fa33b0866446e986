#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi
{

// The LFO card's size and where it sits for a knob: centred on the knob, above it when there
// is room (8 pixels apart), else below, and kept 12 pixels inside the popover.
namespace LfoCard
{
    inline constexpr int width = 304;
    inline constexpr int height = 226;

    juce::Rectangle<int> placeFor (juce::Rectangle<int> anchor, int popoverWidth, int popoverHeight);
} // namespace LfoCard

// The depth knob's text: "+38%", "0%", "-50%" (hundredths rounded half away from zero).
juce::String lfoDepthText (double value);

} // namespace Tavi
