#pragma once

#include "params/KnobSlot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace Tavi
{

// The Mutate locks, one per knob slot: a locked knob keeps its value and its LFO slot.
using KnobLocks = std::array<bool, numKnobSlots>;

// The KnobLocks tree of saved states and preset files: k0 ... k6, all written.
juce::ValueTree writeLocksTree (const KnobLocks& locks);

// The locks of a KnobLocks tree: an absent attribute, or an invalid tree, is unlocked.
KnobLocks readLocksTree (const juce::ValueTree& tree);

} // namespace Tavi
