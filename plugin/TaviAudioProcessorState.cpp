#include "plugin/TaviAudioProcessor.h"
#include "modulation/KnobLfoTree.h"
#include "presets/UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Tavi
{

namespace
{
    const juce::Identifier presetIndexId { "presetIndex" };
    const juce::Identifier isUserPresetId { "isUserPreset" };
    const juce::Identifier userPresetNameId { "userPresetName" };
    const juce::Identifier presetModifiedId { "presetModified" };
    const juce::Identifier hrtfFileId { "hrtfFile" }; // the user's SOFA file; absent for the built-in set

    const juce::Identifier knobLfosType { "KnobLfos" };
    const juce::Identifier knobLocksType { "KnobLocks" };
    const juce::Identifier midiMappingsType { "MidiMappings" };

    // Replaces every child of the tree's type with the given one, appended last.
    void replaceChild (juce::ValueTree& root, const juce::ValueTree& child)
    {
        for (int i = root.getNumChildren(); --i >= 0;)
            if (root.getChild (i).hasType (child.getType()))
                root.removeChild (i, nullptr);
        root.appendChild (child, nullptr);
    }

    // A saved value that is not finite has no place in any range: the parameter keeps its
    // current value, as if none had been saved. (The parameter tree takes a value from every
    // child that names a parameter by its id, whatever the child's type.)
    void keepCurrentValuesForNonFinite (juce::ValueTree& root, const juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : root)
        {
            if (! child.hasProperty ("value") || std::isfinite ((double) child.getProperty ("value")))
                continue;
            if (const auto* param = parameters.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", param->convertFrom0to1 (param->getValue()), nullptr);
            else
                child.removeProperty ("value", nullptr);
        }
    }

    // Only what a restore reads stays in the parameter tree: the four attributes, the first child
    // naming each parameter (its id and value) and the three added children. Anything else would
    // be written back into every later save, and its escaped text can be five times as long.
    juce::ValueTree withoutUnreadContent (const juce::ValueTree& root, const juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree kept (root.getType());
        for (const auto& id : { presetIndexId, isUserPresetId, userPresetNameId, presetModifiedId })
            if (root.hasProperty (id))
                kept.setProperty (id, root.getProperty (id), nullptr);

        std::set<juce::String> named;
        for (const auto& child : root)
        {
            if (child.hasType (knobLfosType) || child.hasType (knobLocksType) || child.hasType (midiMappingsType))
            {
                kept.appendChild (child.createCopy(), nullptr);
                continue;
            }
            const auto id = child.getProperty ("id").toString();
            if (parameters.getParameter (id) == nullptr || ! named.insert (id).second)
                continue;
            juce::ValueTree param (child.getType());
            param.setProperty ("id", id, nullptr);
            if (child.hasProperty ("value"))
                param.setProperty ("value", child.getProperty ("value"), nullptr);
            kept.appendChild (param, nullptr);
        }
        return kept;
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
                child.setProperty ("value", RawParameterGuard::finiteValue (*parameters.getParameter (id), cell->load()), nullptr);
    return state;
}

void TaviAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = copyParameterState();
    const auto identity = presets.getIdentity();

    // Removed first so that the four always appear in this order (and the set's file after them).
    for (const auto& id : { presetIndexId, isUserPresetId, userPresetNameId, presetModifiedId, hrtfFileId })
        state.removeProperty (id, nullptr);
    state.setProperty (presetIndexId, identity.presetIndex, nullptr);
    state.setProperty (isUserPresetId, identity.isUserPreset, nullptr);
    state.setProperty (userPresetNameId, identity.userPresetName, nullptr);
    state.setProperty (presetModifiedId, presets.presetModified.load(), nullptr);
    if (const auto path = hrtf.getUserPath(); path.isNotEmpty())
        state.setProperty (hrtfFileId, path, nullptr);

    replaceChild (state, writeLfoTree (lfoBank));
    replaceChild (state, writeLocksTree (knobLocks));

    replaceChild (state, midiTable.writeMappingsTree());

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TaviAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreStateInformation (data, sizeInBytes);
}

bool TaviAudioProcessor::restoreStateInformation (const void* data, int sizeInBytes)
{
    auto tree = readUntrustedXmlFromBinary (data, sizeInBytes);
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return false;
    keepCurrentValuesForNonFinite (tree, parameters);
    const auto hrtfFile = tree.getProperty (hrtfFileId, juce::String()).toString(); // not for the parameter tree (nor presets)
    tree = withoutUnreadContent (tree, parameters);

    const int lastPreset = std::max (0, (int) presets.getFactoryBank().size() - 1);
    presets.setIdentity ({ std::clamp ((int) tree.getProperty (presetIndexId, 0), 0, lastPreset),
                           (bool) tree.getProperty (isUserPresetId, false),
                           tree.getProperty (userPresetNameId, juce::String()).toString() });
    const bool restoredModified = tree.getProperty (presetModifiedId, false);

    readLfoTree (lfoBank, tree.getChildWithName (knobLfosType));
    midiTable.readMappingsTree (tree.getChildWithName (midiMappingsType));
    knobLocks = readLocksTree (tree.getChildWithName (knobLocksType));
    hrtf.restore (hrtfFile);

    // replaceState sets every parameter synchronously (through the tree's redirect callback),
    // so the raw value cells hold the restored values once it returns.
    presets.suppressModified = true;
    parameters.replaceState (tree);
    for (auto* param : getParameters())
    {
        if (param->isBoolean())
            param->setValue (param->getValue() >= 0.5f ? 1.0f : 0.0f);
        param->sendValueChangedMessageToListeners (param->getValue());
    }
    presets.suppressModified = false;

    presets.presetModified = restoredModified;
    readout.positions.markJump();
    stateVersion.fetch_add (1);
    return true;
}

} // namespace Tavi
