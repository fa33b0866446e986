#pragma once

#include "presets/FactoryPreset.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace Tavi
{

// One row of the preset browser's list.
struct PresetRow
{
    bool isUser = false;
    int factoryIndex = -1;
    juce::String name;
    juce::String category;
    juce::String detail;
    juce::String badge;
    juce::String key;
};

// The sidebar entries of the browser, in filter order.
namespace BrowserFilter
{
    inline constexpr int all = 0;
    inline constexpr int favourites = 1;
    inline constexpr int user = 2;
    inline constexpr int firstCategory = 3;
    inline constexpr int count = 8;

    const juce::StringArray& labels();
} // namespace BrowserFilter

// "  ·  ", the separator of detail and subtitle lines.
juce::String rowSeparator();

juce::String modeName (int modeIndex);     // clamped to 0..5
juce::String syncRateName (int rateIndex); // clamped to 0..8

juce::String factoryDetailLine (const FactoryPreset& preset);
PresetRow makeFactoryRow (const FactoryPreset& preset, int index);
PresetRow makeUserRow (const juce::String& name);

// The second line of a row: category in capitals, separator, detail.
juce::String rowSubtitle (const PresetRow& row);

// What the list is built from.
struct PresetLibraryView
{
    const std::vector<FactoryPreset>& factory;
    const juce::StringArray& userNames; // in the preset manager's order
    const std::set<juce::String>& favourites;
};

// User rows first, then factory rows, filtered by sidebar entry and search text.
std::vector<PresetRow> buildPresetRows (const PresetLibraryView& library, int filter, const juce::String& searchText);

// Index of the first row with the key, or -1 (an empty key matches nothing).
int indexOfRowWithKey (const std::vector<PresetRow>& rows, const juce::String& key);

// The sidebar entry that holds a preset: "User Presets" for a user preset, its category for a
// factory preset, "All Presets" otherwise.
int filterForPreset (bool isUserPreset, int presetIndex, const std::vector<FactoryPreset>& factory);

// The row to load when stepping delta rows from row current (-1 when none is current) in n rows.
int steppedRowIndex (int current, int numRows, int delta, bool wrap);

// The count shown beside a sidebar entry.
int sidebarCount (const PresetLibraryView& library, int filter);

} // namespace Tavi
