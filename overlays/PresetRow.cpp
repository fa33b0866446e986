/*
 * Builds the preset browser's rows from the factory presets, the user names and the favourite
 * keys, and answers questions about them: which row has a key, which row a step leads to, how many
 * presets a sidebar entry holds. Rows are values made afresh by makeUserRow and makeFactoryRow.
 * Their keys come from PresetManager, and the same keys are looked up among the favourites, so
 * both sides must build them the same way.
 */
#include "overlays/PresetRow.h"

#include "engine/SyncRateTable.h"
#include "params/ParameterTable.h"
#include "presets/PresetManager.h"

namespace Tavi
{

const juce::StringArray& BrowserFilter::labels()
{
    // The order must follow the BrowserFilter constants, because filter numbers index this list.
    // From firstCategory on, the labels are also compared with the presets' category text, so
    // renaming one means changing the other.
    static const juce::StringArray names { "All Presets",      "Favorites",         "User Presets",
                                           "3D & Binaural",    "Mixing & Width",    "Ambient & Cinema",
                                           "Rhythmic & Groove", "Rotary & FX" };
    return names;
}

juce::String rowSeparator()
{
    // The two bytes form one UTF-8 character, so they go through CharPointer_UTF8 instead of being
    // taken as plain ASCII text.
    return juce::String ("  ") + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + "  ";
}

juce::String modeName (int modeIndex)
{
    return modeLabels[(size_t) juce::jlimit (0, (int) modeLabels.size() - 1, modeIndex)];
}

juce::String syncRateName (int rateIndex)
{
    return syncRateLabels[(size_t) juce::jlimit (0, numSyncRates - 1, rateIndex)];
}

juce::String factoryDetailLine (const FactoryPreset& preset)
{
    const auto& s = preset.settings;
    const auto rate = s.sync ? syncRateName (s.syncRate) : juce::String (s.freeHz, 1) + " Hz";
    auto detail = modeName (s.mode) + rowSeparator() + rate;

    // Unlike rowSeparator this has no trailing spaces; each piece appended below brings its own
    // two.
    const auto separator = juce::String ("  ") + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));
    if (s.dualMode)
        detail << separator << "  Dual";
    if (s.reactOn)
        detail << separator << "  React";

    int lfoCount = 0;
    for (const auto& slot : preset.lfos)
        lfoCount += slot.enabled ? 1 : 0;
    if (lfoCount == 1)
        detail << separator << "  1 LFO";
    else if (lfoCount > 1)
        detail << separator << "  " << lfoCount << " LFOs";

    return detail;
}

PresetRow makeFactoryRow (const FactoryPreset& preset, int index)
{
    PresetRow row;
    row.isUser = false;
    // The position in the whole factory list, not among the filtered rows, so it still finds the
    // preset after filtering.
    row.factoryIndex = index;
    row.name = preset.name;
    row.category = preset.category;
    row.detail = factoryDetailLine (preset);
    row.badge = (preset.settings.dualMode ? "DUAL " : "") + modeName (preset.settings.mode);
    row.key = PresetManager::factoryPresetKey (preset.name);
    return row;
}

PresetRow makeUserRow (const juce::String& name)
{
    PresetRow row;
    row.isUser = true;
    row.factoryIndex = -1;
    row.name = name;
    row.category = "User";
    row.detail = "Saved User Preset";
    row.badge = "USER";
    row.key = PresetManager::userPresetKey (name);
    return row;
}

juce::String rowSubtitle (const PresetRow& row)
{
    return row.category.toUpperCase() + rowSeparator() + row.detail;
}

std::vector<PresetRow> buildPresetRows (const PresetLibraryView& library, int filter, const juce::String& searchText)
{
    const auto query = searchText.trim().toLowerCase();
    const auto matches = [&query] (const juce::String& text) { return query.isEmpty() || text.toLowerCase().contains (query); };
    const auto isFavourite = [&library] (const juce::String& key) { return library.favourites.count (key) > 0; };

    std::vector<PresetRow> rows;

    // Filters 0 to 2 (all, favourites, user) are the ones that can show user rows.
    if (filter <= BrowserFilter::user)
    {
        for (const auto& name : library.userNames)
        {
            auto row = makeUserRow (name);
            if (filter == BrowserFilter::favourites && ! isFavourite (row.key))
                continue;
            // Category and detail are searched too, so the query "user" matches every user row.
            if (! (matches (row.name) || matches (row.category) || matches (row.detail)))
                continue;
            rows.push_back (std::move (row));
        }
    }

    if (filter == BrowserFilter::user)
        return rows;

    const auto& labels = BrowserFilter::labels();
    for (size_t i = 0; i < library.factory.size(); ++i)
    {
        const auto& preset = library.factory[i];
        if (filter == BrowserFilter::favourites && ! isFavourite (PresetManager::factoryPresetKey (preset.name)))
            continue;
        // Filters 3 to 7 compare categories here; all and favourites let every factory category
        // through.
        if (filter >= BrowserFilter::firstCategory && filter < BrowserFilter::count && preset.category != labels[filter])
            continue;

        auto row = makeFactoryRow (preset, (int) i);
        if (! (matches (row.name) || matches (row.category) || matches (row.detail)))
            continue;
        rows.push_back (std::move (row));
    }
    return rows;
}

int indexOfRowWithKey (const std::vector<PresetRow>& rows, const juce::String& key)
{
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return (int) i;
    return -1;
}

int filterForPreset (bool isUserPreset, int presetIndex, const std::vector<FactoryPreset>& factory)
{
    if (isUserPreset)
        return BrowserFilter::user;
    if (presetIndex >= 0 && presetIndex < (int) factory.size())
    {
        const auto& labels = BrowserFilter::labels();
        for (int i = BrowserFilter::firstCategory; i < BrowserFilter::count; ++i)
            if (labels[i] == factory[(size_t) presetIndex].category)
                return i;
    }
    return BrowserFilter::all;
}

int steppedRowIndex (int current, int numRows, int delta, bool wrap)
{
    if (numRows <= 0)
        return -1;
    // With no current row, a step forward starts at the first row and a step back at the last,
    // whatever the size of delta; a delta of 0 counts as forward.
    if (current < 0)
        return delta >= 0 ? 0 : numRows - 1;
    // In C++ the remainder takes the sign of the left side, so numRows is added before the second
    // one: from row 0 of 5, a delta of -1 gives -1, then 4.
    if (wrap)
        return ((current + delta) % numRows + numRows) % numRows;
    return juce::jlimit (0, numRows - 1, current + delta);
}

// Counts the library itself, so the search text does not affect the result; a filter outside the
// sidebar's range gives 0.
int sidebarCount (const PresetLibraryView& library, int filter)
{
    switch (filter)
    {
        case BrowserFilter::all: return (int) library.factory.size() + library.userNames.size();
        case BrowserFilter::favourites: return (int) library.favourites.size();
        case BrowserFilter::user: return library.userNames.size();
        default: break;
    }
    if (filter < BrowserFilter::firstCategory || filter >= BrowserFilter::count)
        return 0;
    const auto& label = BrowserFilter::labels()[filter];
    int n = 0;
    for (const auto& preset : library.factory)
        n += preset.category == label ? 1 : 0;
    return n;
}

} // namespace Tavi
