/*
 * Screens XML text before and after parsing. Both entry points search the raw text first, because
 * the parser must never be given a refused construct, then parse, then walk the element tree for
 * repeated attribute names, which show up only once it exists. A refusal returns a null pointer,
 * just as a failed parse does, so callers have one case to test.
 */
#include "plugin/UntrustedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <string_view>

namespace Tavi
{

namespace
{
    // The framework's binary wrapper: a 4-byte magic number, the text's length, the text.
    constexpr int wrapperHeaderSize = 8;

    bool isSafeXmlText (std::string_view text)
    {
        if (text.find ("<!DOCTYPE") != std::string_view::npos)
            return false;

        // For text that is empty or all white space the search gives npos; min turns that into the
        // size, so substr returns an empty view instead of throwing.
        auto rest = text.substr (std::min (text.find_first_not_of (" \t\r\n"), text.size()));
        if (rest.substr (0, 5) == "<?xml")
        {
            const auto end = rest.find ("?>");
            if (end == std::string_view::npos)
                return false;
            rest.remove_prefix (end + 2);
        }
        return rest.find ("<?") == std::string_view::npos;
    }

    bool hasDuplicateAttributes (const juce::XmlElement& element)
    {
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! names.addIfNotAlreadyThere (element.getAttributeName (i)))
                return true;

        // Depth first, stopping at the first repeat; names are compared per element, so a child
        // may reuse its parent's.
        for (const auto* child : element.getChildIterator())
            if (hasDuplicateAttributes (*child))
                return true;
        return false;
    }

    std::unique_ptr<juce::XmlElement> refusingDuplicates (std::unique_ptr<juce::XmlElement> xml)
    {
        if (xml != nullptr && hasDuplicateAttributes (*xml))
            return {};
        return xml;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (! isSafeXmlText (text.toRawUTF8()))
        return {};
    return refusingDuplicates (juce::parseXML (text));
}

std::unique_ptr<juce::XmlElement> getUntrustedXmlFromBinary (const void* data, int sizeInBytes)
{
    if (data != nullptr && sizeInBytes > wrapperHeaderSize)
    {
        // The same span getXmlFromBinary takes the text from; the text ends at a zero byte.
        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto length = (int) juce::ByteOrder::makeInt (bytes[4], bytes[5], bytes[6], bytes[7]);
        const auto* text = reinterpret_cast<const char*> (bytes + wrapperHeaderSize);
        // A negative or oversized length field is cut to the bytes present: 500 in a 108-byte
        // block gives 100.
        const int span = std::clamp (length, 0, sizeInBytes - wrapperHeaderSize);

        if (! juce::CharPointer_UTF8::isValidString (text, span))
            return {};
        if (! isSafeXmlText (std::string_view (text, (size_t) (std::find (text, text + span, '\0') - text))))
            return {};
    }
    return refusingDuplicates (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));
}

} // namespace Tavi
