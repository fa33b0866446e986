#pragma once

#include "plugin/TaviAudioProcessor.h"

#include <utility>
#include <vector>

namespace Tavi::Tools
{

// Restores a binary host state through the plug-in's own restore; fails where the plug-in
// would refuse the bytes (and then nothing has changed).
juce::Result applyHostState (TaviAudioProcessor& processor, const juce::MemoryBlock& state);

// Loads a factory preset by exact name, or else by index.
juce::Result applyFactoryPreset (TaviAudioProcessor& processor, const juce::String& nameOrIndex);

// Applies the text of a .tavipreset file.
juce::Result applyPresetFile (TaviAudioProcessor& processor, const juce::String& xmlText);

// A silent parameter change (a preset loaded without notifying, a silent --set) reaches the
// audio thread through the raw value cells but not the parameter tree the saved state is made
// from. This copies the raw values into the tree; the parameters see no change and notify nobody.
void syncParameterTree (TaviAudioProcessor& processor);

// Sets a parameter from a plain value; a choice also takes its label, a switch on/off.
juce::Result applyParameterText (TaviAudioProcessor& processor, const juce::String& id, const juce::String& text);

// The tables of --list-params and --list-presets.
juce::String describeParameters (TaviAudioProcessor& processor);
juce::String describeFactoryPresets (const TaviAudioProcessor& processor);

} // namespace Tavi::Tools
