#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tavi
{

// Readers for XML that comes from outside (host states, preset files). They refuse, with
// nullptr, what JUCE's reader mishandles and our own writers never produce:
// - a document type declaration: its entities are expanded without limit, and one that
//   names itself is expanded for ever;
// - a processing instruction other than the leading XML declaration: one followed by text
//   inside an element makes the reader loop for ever;
// - an element with two attributes of one name: the value tree reads the first, writes back
//   the last, so the saved state would keep a stale value;
// - bytes in the binary state wrapper that are not well-formed UTF-8: the reader steps past
//   the end of the text (getXmlFromBinary does not check them).
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// juce::AudioProcessor::getXmlFromBinary with the refusals above.
std::unique_ptr<juce::XmlElement> getUntrustedXmlFromBinary (const void* data, int sizeInBytes);

} // namespace Tavi
