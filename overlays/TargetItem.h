#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi
{

// One mappable control as the MIDI map overlay sees it, in editor coordinates.
struct TargetItem
{
    juce::Rectangle<float> area;
    int kind = 0; // MidiTargetKind
    int sub = 0;  // mode index for kind Mode, else 0
    juce::String label;
    float cornerRadius = 6.5f;
    bool compact = false;
};

} // namespace Tavi
