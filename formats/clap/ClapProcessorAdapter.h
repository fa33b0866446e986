#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <vector>

namespace Tavi
{
class HostModulation;
}

// The CLAP layer's one way into the processor's preset library, MIDI mappings and host
// modulation: everything beyond the framework's processor interface goes through here.
namespace Tavi::Clap::ProcessorAdapter
{

struct FactoryPresetEntry
{
    juce::String name;
    juce::String category;
};

// The factory bank in browser order. Needs no processor; safe on any thread.
std::vector<FactoryPresetEntry> factoryPresets();

// The favourite preset keys as the favourites file holds them now (empty when it is missing or
// unreadable), and the keys a factory preset and a user preset have there. Safe on any thread.
std::set<juce::String> favouritePresetKeys();
juce::String factoryPresetKey (const juce::String& name);
juce::String userPresetKey (const juce::String& name);

// The folder of the user preset files (created when missing), and their extension without the dot.
juce::File userPresetFolder();
const char* presetFileExtension();

// The name a preset file is shown under (its name without extension), or empty when the file is
// no readable preset: missing, not a regular file, too large, or not a preset document.
juce::String presetNameOfFile (const juce::File& file);

// What choosing the preset in the editor's browser does: parameters (the host is told through
// the format layer), LFO slots, locks, current preset and modified flag; the editor follows on
// its next tick. A file outside the user preset folder gives its content only, and the current
// preset is then shown as modified.
bool loadFactoryPreset (juce::AudioProcessor& processor, int index);
bool loadPresetFile (juce::AudioProcessor& processor, const juce::File& file);

// Restores a saved state; false when the processor refuses the bytes (it then keeps its state).
bool restoreState (juce::AudioProcessor& processor, const void* data, int sizeInBytes);

// Restores a saved state but keeps the current MIDI mappings; false as restoreState.
bool restoreStateKeepingMidiMappings (juce::AudioProcessor& processor, const void* data, int sizeInBytes);

// The processor's host modulation offsets, or null for a processor that has none.
HostModulation* hostModulationOf (juce::AudioProcessor& processor);

} // namespace Tavi::Clap::ProcessorAdapter
