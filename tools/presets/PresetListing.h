#pragma once

#include "presets/PresetManager.h"

namespace Tavi::Tools
{

// The user presets, one name a line, in the browser's order.
juce::String presetListText (const PresetManager& presets);

// {"folder": ..., "presets": [{"name", "file", "favourite"}], "favourites": [keys]}.
juce::String presetListJson (const PresetManager& presets);

} // namespace Tavi::Tools
