#pragma once

#include "plugin/TaviAudioProcessor.h"

namespace Tavi::Tools
{

// Takes a source file into the processor through the plug-in's own readers: a binary host state
// (what a host saves in its project) through its state restore, anything else as the text of a
// preset file. Regular files only, within each reader's cap; on failure nothing has changed.
juce::Result applySourceFile (TaviAudioProcessor& processor, const juce::File& file);

// The text of a preset file, only when the plug-in would load it.
juce::Result readLoadablePreset (TaviAudioProcessor& processor, const juce::File& file, juce::String& text);

} // namespace Tavi::Tools
