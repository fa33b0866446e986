#pragma once

#include <juce_core/juce_core.h>

namespace Tavi
{

inline constexpr const char* userPresetExtension = ".tavipreset";
inline constexpr const char* fallbackSuggestionBase = "Tavi Space";
inline constexpr int maxSuggestionNumber = 998;

// The name a user preset is stored under: trimmed, stripped of the characters a file name
// cannot hold, trimmed again. Empty when nothing usable is left, or when the result would
// name a folder (".", "..").
juce::String legalPresetName (const juce::String& name);

// "Pad M3" -> "Pad". Only a final " M<digits>" after a non-empty start is removed.
juce::String stripNumberSuffix (const juce::String& base);

// The first of "<base> M1" ... "<base> M998" that no taken name equals exactly (case-sensitive),
// else "<base> Copy". The base is trimmed, defaults to "Tavi Space" and loses its number suffix.
juce::String suggestPresetName (const juce::String& base, const juce::StringArray& takenNames);

// The file of a legal preset name in the folder; an invalid File when the name is empty or the
// path would not sit directly inside the folder.
juce::File presetFileIn (const juce::File& folder, const juce::String& legalName);

} // namespace Tavi
