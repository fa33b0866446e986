#include "presets/UntrustedXml.h"

#include "presets/Utf8Validation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Tavi
{

namespace
{
    // The framework's binary wrapper: a 4-byte magic number, the text's length, the text.
    constexpr int wrapperHeaderSize = 8;

    constexpr auto npos = std::string_view::npos;

    bool isSpace (unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

    bool isNameChar (unsigned char c)
    {
        const auto lower = (unsigned char) (c | 0x20);
        return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || c == '_' || c == '-' || c == ':'
            || c == '.' || c >= 0x80;
    }

    // How deep JUCE's reader would nest the elements of the text, following its rules: white
    // space includes comments and processing instructions; a tag whose attributes it cannot
    // read gets no children. Where a byte's meaning depends on JUCE's Unicode tables, the
    // reading that nests deeper is taken, so the result is never too small.
    int deepestNesting (std::string_view t)
    {
        const auto n = t.size();
        const auto at = [&t] (size_t i, std::string_view s) { return t.compare (i, s.size(), s) == 0; };
        const auto skipSpace = [&] (size_t i, bool andNonAscii) {
            for (;;)
            {
                while (i < n && (isSpace ((unsigned char) t[i]) || (andNonAscii && (unsigned char) t[i] >= 0x80)))
                    ++i;
                if (at (i, "<!--"))
                    i = t.find ("-->", i + 4) == npos ? n : t.find ("-->", i + 4) + 3;
                else if (at (i, "<?"))
                    i = t.find ("?>", i + 2) == npos ? n : t.find ("?>", i + 2) + 2;
                else
                    return i;
            }
        };
        const auto skipName = [&] (size_t i) {
            while (i < n && isNameChar ((unsigned char) t[i]))
                ++i;
            return i;
        };

        int depth = 0, deepest = 0;
        size_t i = 0;
        while ((i = t.find ('<', i)) != npos)
        {
            if (at (i, "<!--") || at (i, "<?"))
            {
                i = skipSpace (i, false);
                continue;
            }
            if (at (i, "<![CDATA["))
            {
                const auto end = t.find ("]]>", i);
                i = end == npos ? n : end + 3;
                continue;
            }
            if (at (i, "</"))
            {
                depth = std::max (0, depth - 1);
                const auto end = t.find ('>', i);
                i = end == npos ? n : end + 1;
                continue;
            }

            // The reader allows white space between "<" and the tag name.
            auto nameStart = i + 1;
            if (skipName (nameStart) == nameStart)
                nameStart = skipSpace (nameStart, true);
            auto j = skipName (nameStart);
            if (j == nameStart)
            {
                i = j; // no tag name: no element
                continue;
            }

            for (;;) // attributes
            {
                j = skipSpace (j, false);
                if (at (j, "/>"))
                {
                    j += 2;
                    break;
                }
                if (j < n && t[j] == '>')
                {
                    deepest = std::max (deepest, ++depth);
                    ++j;
                    break;
                }
                const auto nameEnd = skipName (j);
                if (nameEnd == j)
                    break; // an illegal character: the element gets no children
                j = skipSpace (nameEnd, true);
                if (j >= n || t[j] != '=')
                    break;
                j = skipSpace (j + 1, true);
                if (j >= n || (t[j] != '"' && t[j] != '\''))
                    break;
                const auto close = t.find (t[j], j + 1);
                if (close == npos)
                    return deepest;
                j = close + 1;
            }
            i = j;
        }
        return deepest;
    }

    // Every "&#" starts a well-formed character reference to a Unicode character: the reader
    // writes whatever number it reads as a character, and one beyond U+10FFFF is not UTF-8.
    bool hasValidCharacterReferences (std::string_view t)
    {
        for (auto i = t.find ("&#"); i != npos; i = t.find ("&#", i + 2))
        {
            auto j = i + 2;
            const bool hex = j < t.size() && (t[j] == 'x' || t[j] == 'X');
            j += hex ? 1 : 0;
            const auto digitsStart = j;
            std::int64_t code = 0;
            while (j < t.size() && j - digitsStart < 8 && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) t[j]) >= 0
                   && (hex || (t[j] >= '0' && t[j] <= '9')))
                code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) t[j++]);
            if (j == digitsStart || j >= t.size() || t[j] != ';' || code < 1 || code > 0x10ffff)
                return false;
        }
        return true;
    }

    bool isSafeXmlText (std::string_view text)
    {
        // The framework's reader steps over a multi-byte character without looking for the end.
        if (! isValidUtf8 (text))
            return false;
        if (! hasValidCharacterReferences (text))
            return false;
        if (text.find ("<!DOCTYPE") != std::string_view::npos)
            return false;
        if (deepestNesting (text) > maxXmlElementDepth)
            return false;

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

    // Through the value tree, whose properties are indexed: an element's attributes are a list.
    bool hasDuplicateProperties (const juce::ValueTree& tree)
    {
        std::vector<juce::Identifier> names;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i));
        std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return a.toString() < b.toString(); });
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto& child : tree)
            if (hasDuplicateProperties (child))
                return true;
        return false;
    }

    juce::ValueTree toTree (std::unique_ptr<juce::XmlElement> xml)
    {
        if (xml == nullptr)
            return {};
        auto tree = juce::ValueTree::fromXml (*xml);
        return tree.isValid() && ! hasDuplicateProperties (tree) ? tree : juce::ValueTree();
    }
} // namespace

juce::ValueTree readUntrustedXml (const juce::String& text)
{
    if (! isSafeXmlText (text.toRawUTF8()))
        return {};
    return toTree (juce::parseXML (text));
}

juce::ValueTree readUntrustedXmlFromBinary (const void* data, int sizeInBytes)
{
    if (sizeInBytes > maxHostStateBytes)
        return {};
    if (data != nullptr && sizeInBytes > wrapperHeaderSize)
    {
        // The same span getXmlFromBinary takes the text from; the text ends at a zero byte.
        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto length = (int) juce::ByteOrder::makeInt (bytes[4], bytes[5], bytes[6], bytes[7]);
        const auto* text = reinterpret_cast<const char*> (bytes + wrapperHeaderSize);
        const int span = std::clamp (length, 0, sizeInBytes - wrapperHeaderSize);

        if (! isSafeXmlText (std::string_view (text, (size_t) (std::find (text, text + span, '\0') - text))))
            return {};
    }
    return toTree (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));
}

} // namespace Tavi
