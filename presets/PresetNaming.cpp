#include "presets/PresetNaming.h"

namespace Tavi
{

juce::String legalPresetName (const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name.trim()).trim();
    if (legal == "." || legal == "..")
        return {};
    return legal;
}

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
    auto start = base.trim();
    if (start.isEmpty())
        start = fallbackSuggestionBase;
    start = stripNumberSuffix (start);

    for (int i = 1; i <= maxSuggestionNumber; ++i)
    {
        const auto candidate = start + " M" + juce::String (i);
        if (! takenNames.contains (candidate, false))
            return candidate;
    }
    return start + " Copy";
}

juce::File presetFileIn (const juce::File& folder, const juce::String& legalName)
{
    if (legalName.isEmpty() || legalName.containsAnyOf ("/\\"))
        return {};

    // Built from the full path rather than getChildFile, which reads a leading '~' as a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + legalName
                           + userPresetExtension);
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

} // namespace Tavi
