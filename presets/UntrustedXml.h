#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Tavi
{

// Readers for XML that comes from outside (host states, preset files), giving the document as a
// value tree. They refuse, with an invalid tree, what JUCE's reader or the value tree mishandle
// and our own writers never produce:
// - a document type declaration: its entities are expanded without limit, and one that
//   names itself is expanded for ever;
// - a processing instruction other than the leading XML declaration: one followed by text
//   inside an element makes the reader loop for ever;
// - elements nested deeper than a few dozen levels: the reader recurses once per level (deep
//   enough, it overflows the stack) and the value tree is built in quadratic time;
// - an element with two attributes of one name: the value tree reads the first, writes back
//   the last, so a saved state would keep a stale value;
// - bytes in the binary state wrapper that are not well-formed UTF-8: the reader steps past
//   the end of the text (getXmlFromBinary does not check them);
// - a binary state larger than maxHostStateBytes, before any of it is read: parsing costs about
//   twenty times its size in memory.

// The deepest element nesting let through; our own documents nest three deep.
inline constexpr int maxXmlElementDepth = 32;

// The largest host state read; our own states take a few kilobytes.
inline constexpr int maxHostStateBytes = 4 * 1024 * 1024;

// juce::parseXML with the refusals above.
juce::ValueTree readUntrustedXml (const juce::String& text);

// juce::AudioProcessor::getXmlFromBinary with the refusals above.
juce::ValueTree readUntrustedXmlFromBinary (const void* data, int sizeInBytes);

} // namespace Tavi
