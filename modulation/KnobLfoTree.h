#pragma once

#include "modulation/KnobLfoBank.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Tavi
{

// The KnobLfos tree of saved states and preset files: one Slot per enabled slot, in slot order.
juce::ValueTree writeLfoTree (const KnobLfoBank& bank);

// Resets all seven slots, then loads every valid Slot of the tree (clamped) and enables it; a
// later Slot with the same id wins. An invalid tree leaves every slot reset.
void readLfoTree (KnobLfoBank& bank, const juce::ValueTree& tree);

} // namespace Tavi
