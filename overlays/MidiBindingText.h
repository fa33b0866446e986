#pragma once

#include "modulation/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Tavi
{

// "C3" for note 60, "C-2" for note 0; the note number is clamped to 0..127.
juce::String midiNoteName (int noteNumber);

// The short binding text of a target's badge: "CC74", "C2:C3", "PB".
juce::String midiBindingBadge (const MidiMapping& mapping);

// The menu's description of a binding: "Any Ch CC 74", "Ch 2 Note C3 (60)", "Any Ch Pitch Bend".
juce::String midiBindingDescription (const MidiMapping& mapping);

// What a target's badge reads: "LRN"/"LEARN" while learning, the binding when mapped,
// "POS X"/"POS Y" for the unmapped position targets, else nothing.
juce::String midiTargetBadge (int kind, bool compact, bool learning, const std::optional<MidiMapping>& entry);

} // namespace Tavi
