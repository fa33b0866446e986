#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Tavi
{

// Reads a user data file only when it is a regular file (a link to one is fine; a FIFO, device
// or socket is refused without blocking) and holds at most maxBytes. False and a short reason
// otherwise, with `content` left empty.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String& reason);

inline constexpr size_t maxUserFileBytes = 1u << 20; // a preset or favourites.txt

// The text of a preset file as every reader of presets takes it (the plug-in, its CLAP preset
// loader, the tools): a regular file of at most maxUserFileBytes, decoded as the framework
// decodes text files. False and a short reason when it cannot be read or holds no text.
bool readPresetText (const juce::File& file, juce::String& text, juce::String& reason);

} // namespace Tavi
