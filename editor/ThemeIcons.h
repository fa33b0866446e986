#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// A heart fitted into r, filled or outlined.
void drawHeart (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool filled);

// A padlock fitted into r; open when not locked.
void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool locked);

// A small picture of an LFO waveform: 0 sine, 1 triangle, 2 saw, 3 sample-and-hold,
// anything else smooth random.
void drawLfoShapeIcon (juce::Graphics& g, juce::Rectangle<float> r, int shape, juce::Colour colour, float thickness);

} // namespace Tavi::Theme
