/*
 * Turns the bank's enabled slots into a ValueTree and loads such a tree back. Writing leaves out
 * the slots that are off, and reading first resets the whole bank, so the two agree: a slot
 * missing from the tree ends up off with default settings, whatever it held before.
 */
#include "modulation/KnobLfoTree.h"

#include <algorithm>

namespace Tavi
{

namespace
{
    const juce::Identifier knobLfosType { "KnobLfos" };
    const juce::Identifier slotType { "Slot" };
    const juce::Identifier slotIdId { "id" };
    const juce::Identifier shapeId { "shape" };
    const juce::Identifier rateId { "rate" };
    const juce::Identifier depthId { "depth" };
    const juce::Identifier bipolarId { "bi" };
} // namespace

juce::ValueTree writeLfoTree (const KnobLfoBank& bank)
{
    juce::ValueTree tree (knobLfosType);
    for (int slot = 0; slot < numKnobSlots; ++slot)
    {
        const auto s = bank.getSlot (slot);
        if (! s.enabled)
            continue;
        juce::ValueTree child (slotType);
        child.setProperty (slotIdId, slot, nullptr);
        child.setProperty (shapeId, s.shape, nullptr);
        child.setProperty (rateId, s.rate, nullptr);
        // juce::var stores floating-point numbers as double, hence the cast.
        child.setProperty (depthId, (double) s.depth, nullptr);
        child.setProperty (bipolarId, s.bipolar, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void readLfoTree (KnobLfoBank& bank, const juce::ValueTree& tree)
{
    for (int slot = 0; slot < numKnobSlots; ++slot)
        bank.resetSlot (slot);

    if (! tree.isValid())
        return;

    const KnobLfoSlot defaults;
    for (const auto& child : tree)
    {
        if (! child.hasType (slotType))
            continue;
        // A Slot without an id gets -1, which the range check below rejects.
        const int slot = child.getProperty (slotIdId, -1);
        if (slot < 0 || slot >= numKnobSlots)
            continue;

        // setSlot clamps shape, rate and depth; the depth is narrowed only once inside -1..1.
        const double depth = child.getProperty (depthId, (double) defaults.depth);
        // A NaN depth passes through this clamp, and setSlot then replaces it with the default.
        bank.setSlot (slot, { true,
                              (int) child.getProperty (shapeId, defaults.shape),
                              (int) child.getProperty (rateId, defaults.rate),
                              (float) std::clamp (depth, -1.0, 1.0),
                              (bool) child.getProperty (bipolarId, defaults.bipolar) });
    }
}

} // namespace Tavi
