#include "modulation/MidiMappingTable.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

// Placeholder until MIDI mapping lands: MIDI is consumed and has no effect.
void MidiMappingTable::processMidiBuffer (const juce::MidiBuffer&) noexcept {}

void MidiMappingTable::dispatchPending (TaviAudioProcessor& processor)
{
    processor.midiActivity.exchange (false);
}

juce::ValueTree MidiMappingTable::writeMappingsTree() const { return juce::ValueTree ("MidiMappings"); }
void MidiMappingTable::readMappingsTree (const juce::ValueTree&) {}

} // namespace Tavi
