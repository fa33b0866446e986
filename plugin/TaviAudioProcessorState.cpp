#include "plugin/TaviAudioProcessor.h"
#include "plugin/UntrustedXml.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

namespace
{
    const juce::Identifier presetIndexId { "presetIndex" };
    const juce::Identifier isUserPresetId { "isUserPreset" };
    const juce::Identifier userPresetNameId { "userPresetName" };
    const juce::Identifier presetModifiedId { "presetModified" };

    const juce::Identifier knobLfosType { "KnobLfos" };
    const juce::Identifier slotType { "Slot" };
    const juce::Identifier slotIdId { "id" };
    const juce::Identifier shapeId { "shape" };
    const juce::Identifier rateId { "rate" };
    const juce::Identifier depthId { "depth" };
    const juce::Identifier bipolarId { "bi" };

    const juce::Identifier knobLocksType { "KnobLocks" };
    const juce::Identifier midiMappingsType { "MidiMappings" };

    juce::Identifier lockId (int slot) { return "k" + juce::String (slot); }

    // Replaces every child of the tree's type with the given one, appended last.
    void replaceChild (juce::ValueTree& root, const juce::ValueTree& child)
    {
        for (int i = root.getNumChildren(); --i >= 0;)
            if (root.getChild (i).hasType (child.getType()))
                root.removeChild (i, nullptr);
        root.appendChild (child, nullptr);
    }

    // A saved value that is not a number has no place in any range: the parameter keeps its
    // current value, as if none had been saved. (The parameter tree takes a value from every
    // child that names a parameter by its id, whatever the child's type.)
    void keepCurrentValuesForNaN (juce::ValueTree& root, const juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : root)
        {
            if (! child.hasProperty ("value") || ! std::isnan ((double) child.getProperty ("value")))
                continue;
            if (const auto* param = parameters.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", param->convertFrom0to1 (param->getValue()), nullptr);
            else
                child.removeProperty ("value", nullptr);
        }
    }
} // namespace

juce::ValueTree TaviAudioProcessor::copyParameterState()
{
    // copyState flushes only the values that reached the tree through a notifying change. A
    // silent change from a thread other than the framework's message thread (a VST3 host's
    // program change on Linux, where the wrapper runs its own message thread) would be lost,
    // so every PARAM takes its parameter's current plain value from the raw cell.
    auto state = parameters.copyState();
    for (const auto* id : allParameterIds)
        if (auto child = state.getChildWithProperty ("id", juce::String (id)); child.isValid())
            if (const auto* cell = parameters.getRawParameterValue (id))
                child.setProperty ("value", cell->load(), nullptr);
    return state;
}

void TaviAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = copyParameterState();

    // Removed first so that the four always appear in this order.
    for (const auto& id : { presetIndexId, isUserPresetId, userPresetNameId, presetModifiedId })
        state.removeProperty (id, nullptr);
    state.setProperty (presetIndexId, presetIndex, nullptr);
    state.setProperty (isUserPresetId, isUserPreset, nullptr);
    state.setProperty (userPresetNameId, userPresetName, nullptr);
    state.setProperty (presetModifiedId, presetModified.load(), nullptr);

    replaceChild (state, writeLfoTree());

    juce::ValueTree locks (knobLocksType);
    for (int slot = 0; slot < numKnobSlots; ++slot)
        locks.setProperty (lockId (slot), knobLocks[(size_t) slot], nullptr);
    replaceChild (state, locks);

    replaceChild (state, midiTable.writeMappingsTree());

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TaviAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readUntrustedXmlFromBinary (data, sizeInBytes);
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;
    keepCurrentValuesForNaN (tree, parameters);

    const int lastPreset = std::max (0, (int) factoryPresets.size() - 1);
    presetIndex = std::clamp ((int) tree.getProperty (presetIndexId, 0), 0, lastPreset);
    isUserPreset = (bool) tree.getProperty (isUserPresetId, false);
    userPresetName = tree.getProperty (userPresetNameId, juce::String()).toString();
    const bool restoredModified = tree.getProperty (presetModifiedId, false);

    readLfoTree (tree.getChildWithName (knobLfosType));
    midiTable.readMappingsTree (tree.getChildWithName (midiMappingsType));

    const auto locks = tree.getChildWithName (knobLocksType);
    for (int slot = 0; slot < numKnobSlots; ++slot)
        knobLocks[(size_t) slot] = (bool) locks.getProperty (lockId (slot), false);

    // replaceState sets every parameter synchronously (through the tree's redirect callback),
    // so the raw value cells hold the restored values once it returns.
    suppressModified = true;
    parameters.replaceState (tree);
    for (auto* param : getParameters())
    {
        if (param->isBoolean())
            param->setValue (param->getValue() >= 0.5f ? 1.0f : 0.0f);
        param->sendValueChangedMessageToListeners (param->getValue());
    }
    suppressModified = false;

    presetModified = restoredModified;
    readout.positions.markJump();
    stateVersion.fetch_add (1);
}

juce::ValueTree TaviAudioProcessor::writeLfoTree() const
{
    juce::ValueTree tree (knobLfosType);
    for (int slot = 0; slot < numKnobSlots; ++slot)
    {
        const auto s = lfoBank.getSlot (slot);
        if (! s.enabled)
            continue;
        juce::ValueTree child (slotType);
        child.setProperty (slotIdId, slot, nullptr);
        child.setProperty (shapeId, s.shape, nullptr);
        child.setProperty (rateId, s.rate, nullptr);
        child.setProperty (depthId, (double) s.depth, nullptr);
        child.setProperty (bipolarId, s.bipolar, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void TaviAudioProcessor::readLfoTree (const juce::ValueTree& tree)
{
    for (int slot = 0; slot < numKnobSlots; ++slot)
        lfoBank.resetSlot (slot);

    if (! tree.isValid())
        return;

    const KnobLfoSlot defaults;
    for (const auto& child : tree)
    {
        if (! child.hasType (slotType))
            continue;
        const int slot = child.getProperty (slotIdId, -1);
        if (slot < 0 || slot >= numKnobSlots)
            continue;

        // setSlot clamps shape, rate and depth; the depth is narrowed only once inside -1..1.
        const double depth = child.getProperty (depthId, (double) defaults.depth);
        lfoBank.setSlot (slot, { true,
                                 (int) child.getProperty (shapeId, defaults.shape),
                                 (int) child.getProperty (rateId, defaults.rate),
                                 (float) std::clamp (depth, -1.0, 1.0),
                                 (bool) child.getProperty (bipolarId, defaults.bipolar) });
    }
}

} // namespace Tavi
