#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace Tavi
{

class TaviAudioProcessor;

// MIDI learn and mapping table. processMidiBuffer runs on the audio thread;
// everything else on the message thread.
class MidiMappingTable
{
public:
    MidiMappingTable() = default;

    void processMidiBuffer (const juce::MidiBuffer& buffer) noexcept;
    void dispatchPending (TaviAudioProcessor& processor);

    // The MidiMappings child of the plug-in state.
    juce::ValueTree writeMappingsTree() const;
    void readMappingsTree (const juce::ValueTree& tree);
};

} // namespace Tavi
