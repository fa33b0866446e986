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

} // namespace Tavi
