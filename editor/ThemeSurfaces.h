#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// A raised, softly lit button body; active tints it towards the accent.
void drawSoftButton (juce::Graphics& g, juce::Rectangle<float> r, bool active, bool highlighted,
                     juce::Colour accent, float cornerRadius, bool enabled);

// A shadowed, grained panel.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);

// A recessed field (text entry, radar) with an inner shadow.
void drawInsetField (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, bool focused, juce::Colour accent);

} // namespace Tavi::Theme
