/*
 * Turns any text into a name fit for a preset file, proposes numbered names, and builds the file
 * path. legalPresetName comes first: suggestPresetName runs its base and results through it, and
 * presetFileIn expects its output. A name may end up empty, which callers must check.
 */
#include "presets/PresetNaming.h"

namespace Tavi
{

namespace
{
    // Both limits are needed: "é" is one character but two bytes in UTF-8.
    bool fits (const juce::String& name)
    {
        return name.length() <= maxPresetNameChars && name.getNumBytesAsUTF8() <= maxPresetNameBytes;
    }

    // Cuts characters off the end until the name fits.
    juce::String cutToFit (juce::String name)
    {
        if (name.length() > maxPresetNameChars)
            name = name.substring (0, maxPresetNameChars);
        while (name.isNotEmpty() && ! fits (name))
            name = name.dropLastCharacters (1);
        return name;
    }

    juce::String withoutControlCharacters (const juce::String& name)
    {
        juce::String out;
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0))
                out << juce::String::charToString (c);
        return out;
    }
} // namespace

juce::String legalPresetName (const juce::String& name)
{
    // createLegalFileName's own length cut keeps an "extension"; the cut here is by characters and bytes.
    auto legal = juce::File::createLegalFileName (withoutControlCharacters (name).trim()).trim();
    // On Unix-like systems a leading dot makes a hidden file, which the preset list skips. ".
    // .Pad" becomes ".Pad", then "Pad"; a name of dots alone ends empty.
    while (legal.startsWithChar ('.'))
        legal = legal.substring (1).trimStart();
    return cutToFit (legal).trim();
}

// "Warm Pad M12" gives "Warm Pad", so a copy of a copy is numbered from the same base. "Warm Pad
// M" has no digits and " M3" no base: both come back whole.
juce::String stripNumberSuffix (const juce::String& base)
{
    const int a = base.lastIndexOfChar (' ');
    if (a <= 0 || base.length() < a + 2 || base[a + 1] != 'M')
        return base;

    const auto digits = base.substring (a + 2);
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return base;

    return base.substring (0, a);
}

juce::String suggestPresetName (const juce::String& base, const juce::StringArray& takenNames)
{
    auto start = stripNumberSuffix (legalPresetName (base));
    if (start.isEmpty())
        start = fallbackSuggestionBase;

    // Shortens the base, not the suffix, or a long name would lose its number.
    const auto withSuffix = [&start] (const juce::String& suffix) {
        auto head = start;
        while (head.isNotEmpty() && ! fits (head + suffix))
            head = head.dropLastCharacters (1);
        return legalPresetName (head.trimEnd() + suffix);
    };

    for (int i = 1; i <= maxSuggestionNumber; ++i)
        if (const auto candidate = withSuffix (" M" + juce::String (i)); ! takenNames.contains (candidate, false))
            return candidate;
    return withSuffix (" Copy");
}

juce::File presetFileIn (const juce::File& folder, const juce::String& legalName)
{
    if (legalName.isEmpty() || legalName.containsAnyOf ("/\\"))
        return {};

    // Built from the full path rather than getChildFile, which reads a leading '~' as a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + legalName
                           + userPresetExtension);
    // Accepts only a file that lies directly in the folder.
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

} // namespace Tavi
