#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

// Placeholder until the state format lands: the parameter tree only.
void TaviAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TaviAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes); xml != nullptr && xml->hasTagName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::ValueTree TaviAudioProcessor::writeLfoTree() const { return juce::ValueTree ("KnobLfos"); }
void TaviAudioProcessor::readLfoTree (const juce::ValueTree&) {}

} // namespace Tavi
