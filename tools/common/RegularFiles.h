#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tavi::Tools
{

// Input files are opened only when they are regular files (a FIFO blocks its reader until a
// writer comes, a device never ends), and the file checked is the file read: the check is made
// on the open descriptor. Messages name the file and the cause.

// The whole of a regular file of at most maxBytes, read by the plug-in's reader of user files.
juce::Result readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

// The text of a preset file, read exactly as the plug-in reads its user presets.
juce::Result readPresetText (const juce::File& file, juce::String& text);

// A stream over a regular file, for readers that take a stream (audio formats). Its length is
// the file's length when it was opened.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::Result& result);

} // namespace Tavi::Tools
