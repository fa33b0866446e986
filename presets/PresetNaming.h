#pragma once

#include <juce_core/juce_core.h>

namespace Tavi
{

inline constexpr const char* userPresetExtension = ".tavipreset";
inline constexpr const char* fallbackSuggestionBase = "Tavi Space";
inline constexpr int maxSuggestionNumber = 998;
inline constexpr int maxPresetNameChars = 128;
inline constexpr size_t maxPresetNameBytes = 255 - 11; // a file name's byte limit less the extension

// The name a user preset is stored under: trimmed, stripped of control characters, of the
// characters a file name cannot hold and of leading dots (a hidden file), cut to
// maxPresetNameChars characters and maxPresetNameBytes UTF-8 bytes, trimmed again. Empty when
// nothing usable is left. A legal name is its own legal form.
juce::String legalPresetName (const juce::String& name);

// "Pad M3" -> "Pad". Only a final " M<digits>" after a non-empty start is removed.
juce::String stripNumberSuffix (const juce::String& base);

// The first of "<base> M1" ... "<base> M998" that no taken name equals exactly (case-sensitive),
// else "<base> Copy". The base is made legal, defaults to "Tavi Space" and loses its number
// suffix; it is cut back where base and suffix would not fit, so every suggestion is a legal
// name and is compared in that form.
juce::String suggestPresetName (const juce::String& base, const juce::StringArray& takenNames);

// The file of a legal preset name in the folder; an invalid File when the name is empty or the
// path would not sit directly inside the folder.
juce::File presetFileIn (const juce::File& folder, const juce::String& legalName);

} // namespace Tavi
