/*
 * Converts the lock array to a ValueTree with one boolean property per knob slot, and back. Both
 * directions build the property names with lockId, so slot 3 is k3 in either.
 */
#include "modulation/KnobLocks.h"

namespace Tavi
{

namespace
{
    const juce::Identifier knobLocksType { "KnobLocks" };

    juce::Identifier lockId (int slot) { return "k" + juce::String (slot); }
} // namespace

juce::ValueTree writeLocksTree (const KnobLocks& locks)
{
    juce::ValueTree tree (knobLocksType);
    for (int slot = 0; slot < numKnobSlots; ++slot)
        tree.setProperty (lockId (slot), locks[(size_t) slot], nullptr);
    return tree;
}

KnobLocks readLocksTree (const juce::ValueTree& tree)
{
    KnobLocks locks {};
    for (int slot = 0; slot < numKnobSlots; ++slot)
        locks[(size_t) slot] = (bool) tree.getProperty (lockId (slot), false);
    return locks;
}

} // namespace Tavi
