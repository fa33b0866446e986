/*
 * Checks how factory presets and user preset names become the rows of the browser's list, without
 * an editor or a processor. Presets are built by hand, passed through makeFactoryRow, makeUserRow
 * or buildPresetRows, and the resulting text, keys and order are compared with literals. The later
 * tests cover what works on that list: sidebar counts, the sidebar entry a preset belongs to,
 * lookup by key and stepping. A change in wording, filter numbers or wrapping therefore shows up
 * here as a failed case.
 */
#include "overlays/PresetRow.h"

#include <gtest/gtest.h>

using namespace Tavi;

namespace
{
    const juce::String dot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));

    // Fields not set here keep the record's defaults, and the expected texts rely on them: a case
    // that leaves syncRate alone reads "2 Bars", and no LFO is counted until one is enabled.
    FactoryPreset preset (const char* name, const char* category, int mode = 0)
    {
        FactoryPreset p;
        p.name = name;
        p.category = category;
        p.settings.mode = mode;
        return p;
    }

    // Keeps the rows' order, so comparing the result checks sorting as well as membership.
    std::vector<juce::String> names (const std::vector<PresetRow>& rows)
    {
        std::vector<juce::String> out;
        for (const auto& r : rows)
            out.push_back (r.name);
        return out;
    }
} // namespace

TEST (PresetRowModel, DetailLineAndBadge)
{
    struct Case
    {
        const char* what;
        FactoryPreset preset;
        const char* detail;
        const char* badge;
    };

    auto synced = preset ("A", "Rotary & FX", 0);
    synced.settings.syncRate = 3;
    auto free = preset ("B", "Rotary & FX", 2);
    free.settings.sync = false;
    free.settings.freeHz = 2.0f;
    // Dual mode shows twice, as a part of the detail line and as a prefix of the badge. The single
    // enabled LFO also checks the singular "1 LFO" against "3 LFOs" below.
    auto dualReact = preset ("C", "Rotary & FX", 1);
    dualReact.settings.dualMode = true;
    dualReact.settings.reactOn = true;
    dualReact.lfos[2].enabled = true;
    auto threeLfos = preset ("D", "Rotary & FX", 3);
    threeLfos.lfos[0].enabled = threeLfos.lfos[4].enabled = threeLfos.lfos[6].enabled = true;
    // Mode 7 and rate 9 must still give a readable row, here MANUAL and 8 Bars, instead of
    // indexing beyond the name tables.
    auto outOfRange = preset ("E", "Rotary & FX", 7);
    outOfRange.settings.syncRate = 9;

    const Case cases[] {
        { "synced", synced, "ORBIT  ·  1/4", "ORBIT" },
        { "free rate, one decimal", free, "PENDULUM  ·  2.0 Hz", "PENDULUM" },
        { "dual, react, one LFO", dualReact, "FIGURE-8  ·  2 Bars  ·  Dual  ·  React  ·  1 LFO", "DUAL FIGURE-8" },
        { "three LFOs", threeLfos, "DRIFT  ·  2 Bars  ·  3 LFOs", "DRIFT" },
        { "indexes past the tables", outOfRange, "MANUAL  ·  8 Bars", "MANUAL" },
    };

    for (const auto& c : cases)
    {
        const auto row = makeFactoryRow (c.preset, 4);
        // The literals hold UTF-8 dots, so they are decoded explicitly; the badges are plain ASCII
        // and compare directly.
        EXPECT_EQ (row.detail, juce::String (juce::CharPointer_UTF8 (c.detail))) << c.what;
        EXPECT_EQ (row.badge, c.badge) << c.what;
        EXPECT_EQ (row.key, "factory:" + c.preset.name);
        EXPECT_EQ (row.factoryIndex, 4);
        EXPECT_FALSE (row.isUser);
    }

    const auto user = makeUserRow ("Pad");
    EXPECT_TRUE (user.isUser);
    EXPECT_EQ (user.key, "user:Pad");
    EXPECT_EQ (rowSubtitle (user), "USER  " + dot + "  Saved User Preset");
}

TEST (PresetRowModel, SearchFiltersAndOrder)
{
    // Each preset gets traits the others lack, so a search can hit exactly one: Spin Cycle has the
    // 1/4 rate and an LFO, Wide Pad is dual, Dark Hall runs free at 0.4 Hz.
    std::vector<FactoryPreset> bank { preset ("Spin Cycle", "Rotary & FX", 0), preset ("Wide Pad", "Mixing & Width", 3),
                                      preset ("Dark Hall", "Ambient & Cinema", 2) };
    bank[1].settings.dualMode = true;
    bank[2].settings.sync = false;
    bank[2].settings.freeHz = 0.4f;
    bank[0].lfos[1].enabled = true;
    bank[0].settings.syncRate = 3;

    const juce::StringArray users { "Alpha", "Zed" };
    // The set sorts factory keys before user keys, yet the favourites filter must list Zed before
    // Dark Hall, in the order of the full list. "Deleted One" matches no preset: it gets no row
    // but still counts in the sidebar.
    std::set<juce::String> favourites { "user:Zed", "factory:Dark Hall", "factory:Deleted One" };
    const PresetLibraryView library { bank, users, favourites };

    struct Case
    {
        int filter;
        const char* search;
        std::vector<juce::String> expected;
    };
    // The searches cover the name, category, detail line and user subtitle; "  DUAL " shows that
    // outer spaces and case are ignored. Filter and search both have to match: "pad" under the
    // user filter finds nothing, because Wide Pad is a factory preset. Filters 4 and 7 pick the
    // categories of Wide Pad and Dark Hall, while 3 has no preset in this bank.
    const Case cases[] {
        { BrowserFilter::all, "", { "Alpha", "Zed", "Spin Cycle", "Wide Pad", "Dark Hall" } },
        { BrowserFilter::all, "  DUAL ", { "Wide Pad" } },
        { BrowserFilter::all, "user", { "Alpha", "Zed" } },
        { BrowserFilter::all, "saved", { "Alpha", "Zed" } },
        { BrowserFilter::all, "hz", { "Dark Hall" } },
        { BrowserFilter::all, "1/4", { "Spin Cycle" } },
        { BrowserFilter::all, "lfo", { "Spin Cycle" } },
        { BrowserFilter::all, "orbit", { "Spin Cycle" } },
        { BrowserFilter::all, "ambient", { "Dark Hall" } },
        { BrowserFilter::favourites, "", { "Zed", "Dark Hall" } },
        { BrowserFilter::user, "", { "Alpha", "Zed" } },
        { BrowserFilter::user, "pad", {} },
        { 4, "", { "Wide Pad" } },
        { 7, "", { "Spin Cycle" } },
        { 3, "", {} },
        { BrowserFilter::all, "nothing like this", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (names (buildPresetRows (library, c.filter, c.search)), c.expected) << c.filter << " '" << c.search << "'";

    EXPECT_EQ (sidebarCount (library, BrowserFilter::all), 5);
    EXPECT_EQ (sidebarCount (library, BrowserFilter::favourites), 3); // keys whose preset is gone count too
    EXPECT_EQ (sidebarCount (library, BrowserFilter::user), 2);
    EXPECT_EQ (sidebarCount (library, 4), 1);
    EXPECT_EQ (sidebarCount (library, 3), 0);
}

TEST (PresetRowModel, CurrentRowAndItsSidebarEntry)
{
    const std::vector<FactoryPreset> bank { preset ("A", "3D & Binaural"), preset ("B", "Rhythmic & Groove"),
                                            preset ("C", "Unknown Category") };
    // A user preset maps to the user entry whatever the index says; the factory cases below look
    // up the category and fall back to the full list for an unknown category or an index outside
    // the bank.
    EXPECT_EQ (filterForPreset (true, 1, bank), BrowserFilter::user);
    EXPECT_EQ (filterForPreset (false, 0, bank), 3);
    EXPECT_EQ (filterForPreset (false, 1, bank), 6);
    EXPECT_EQ (filterForPreset (false, 2, bank), BrowserFilter::all);
    EXPECT_EQ (filterForPreset (false, 40, bank), BrowserFilter::all);
    EXPECT_EQ (filterForPreset (false, -1, bank), BrowserFilter::all);

    // The user and factory rows share the name A, so only the key's prefix tells them apart. The
    // factory row is there twice to check that the first match, index 1, is returned.
    const std::vector<PresetRow> rows { makeUserRow ("A"), makeFactoryRow (bank[0], 0), makeFactoryRow (bank[0], 0) };
    EXPECT_EQ (indexOfRowWithKey (rows, "factory:A"), 1);
    EXPECT_EQ (indexOfRowWithKey (rows, "user:A"), 0);
    EXPECT_EQ (indexOfRowWithKey (rows, ""), -1);
    EXPECT_EQ (indexOfRowWithKey (rows, "factory:Z"), -1);
}

TEST (PresetRowModel, SteppingWrapsOnlyWhenAsked)
{
    struct Case { int current, rows, delta; bool wrap; int expected; };
    // From row 4 of 5, a step forward gives 0 when wrapping and stays at 4 otherwise. With no
    // current row (-1), a step forward enters at the first row and a step back at the last, even
    // without wrapping. An empty list gives -1 although the current index says 3.
    const Case cases[] {
        { 0, 5, -1, true, 4 },  { 4, 5, 1, true, 0 },   { 2, 5, 1, true, 3 },
        { 0, 5, -1, false, 0 }, { 4, 5, 1, false, 4 },  { 2, 5, -1, false, 1 },
        { -1, 5, 1, true, 0 },  { -1, 5, -1, true, 4 }, { -1, 5, -1, false, 4 },
        { 0, 1, 1, true, 0 },   { 3, 0, 1, true, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (steppedRowIndex (c.current, c.rows, c.delta, c.wrap), c.expected)
            << c.current << " of " << c.rows << " by " << c.delta << (c.wrap ? " wrapping" : "");
}
