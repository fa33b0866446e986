/*
 * Checks how free text typed as a preset name becomes a file name, a path and a fresh suggested
 * name. Each table row pairs an input with its exact expected result. The path tests pass names
 * through legalPresetName before presetFileIn, which answers with an empty juce::File when given a
 * name that is not already legal. The suggestion tests depend on the same legal form, so what is
 * suggested can be saved unchanged.
 */
#include "presets/PresetNaming.h"

#include <gtest/gtest.h>

using namespace Tavi;

TEST (PresetNaming, LegalNames)
{
    struct Case
    {
        const char* name;
        // Empty when nothing usable is left of the input.
        const char* legal;
    };
    const Case cases[] {
        { "  My:Preset? ", "MyPreset" },
        { "???", "" },
        { "   ", "" },
        { "a : ", "a" }, // trimmed again once the colon is gone
        { ".", "" },
        { "..", "" },
        { " .. ", "" },
        { "../x", "x" },  // no leading dots: never a hidden file
        { "/etc/passwd", "etcpasswd" },
        { "..\\..\\x", "x" },
        { "~root", "~root" },
        { ".hidden", "hidden" },
        { "Pad\tOne\r\n", "PadOne" },
        { "a\nb\x7f" "c", "abc" },
        { "Pad \"#@,;<>*^|", "Pad" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (legalPresetName (c.name), juce::String (c.legal)) << c.name;

    // Plain ASCII takes one byte per character, so 200 of them meet the 128-character limit long
    // before the 244-byte one.
    EXPECT_EQ (legalPresetName (juce::String::repeatedString ("x", 200)).length(), 128);

    // Cut by bytes as well: a two-byte character fills 244 bytes at 122 characters.
    const auto accented = legalPresetName (juce::String::repeatedString (juce::String::charToString (0xe9), 200));
    EXPECT_EQ (accented.length(), 122);
    // Cleaning a name that is already legal must not change it again.
    EXPECT_EQ (legalPresetName (accented), accented);
    // This character takes four bytes in UTF-8, so 61 of them make exactly 244 and the cut never
    // splits one.
    const auto wide = legalPresetName (juce::String::repeatedString (juce::String::charToString (0x1f3b5), 100));
    EXPECT_EQ (wide.getNumBytesAsUTF8(), 244u);
}

TEST (PresetNaming, FilesStayInsideTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavi-presets");

    // juce::File reads a path starting with / or ~ as absolute, so getChildFile alone could leave
    // the folder for such names.
    for (const auto* name : { "../x", "/etc/passwd", "~root", "~", ".hidden", "..\\x", "  My:Preset? " })
    {
        const auto file = presetFileIn (folder, legalPresetName (name));
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.getFileName().endsWith (".tavipreset")) << name;
    }

    EXPECT_EQ (presetFileIn (folder, "~root").getFileName(), "~root.tavipreset");
    // A raw name is refused, not cleaned: "../x" gives no file here, although its legal form "x"
    // would.
    EXPECT_EQ (presetFileIn (folder, ""), juce::File());
    EXPECT_EQ (presetFileIn (folder, "../x"), juce::File());
    EXPECT_EQ (presetFileIn (folder, "a/b"), juce::File());
}

TEST (PresetNaming, Suggestions)
{
    struct Case
    {
        const char* base;
        juce::StringArray taken;
        const char* expected;
    };
    // A trailing " M" plus digits is dropped before counting starts at 1, but only with a capital
    // M, a space before it and text in front. Taken names are compared case-sensitively, so "pad
    // m1" does not block "Pad M1".
    const Case cases[] {
        { "Celestial 360 Orbit", {}, "Celestial 360 Orbit M1" },
        { "Celestial 360 Orbit", { "Celestial 360 Orbit M1" }, "Celestial 360 Orbit M2" },
        { "Pad M3", {}, "Pad M1" },
        { " Pad M12 ", { "Pad M1", "Pad M2" }, "Pad M3" },
        { "Pad M", {}, "Pad M M1" },
        { "Pad Mx2", {}, "Pad Mx2 M1" },
        { "Pad m3", {}, "Pad m3 M1" },
        { "M5", {}, "M5 M1" },
        { " M5", {}, "M5 M1" },
        { "Pad M3", { "pad m1", "PAD M1" }, "Pad M1" },
        { "", {}, "Tavi Space M1" },
        { "   ", { "Tavi Space M1" }, "Tavi Space M2" },
        { "1/8 Hat Teleporter", { "18 Hat Teleporter M1" }, "18 Hat Teleporter M2" }, // compared in the on-disk form
        { "1/8 Hat Teleporter M1", { "18 Hat Teleporter M1" }, "18 Hat Teleporter M2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (suggestPresetName (c.base, c.taken), juce::String (c.expected)) << c.base;

    // At the length limits the base is cut back, never the number: the suggestion never equals the original.
    for (const auto& base : { juce::String::repeatedString ("x", 128),
                              juce::String::repeatedString (juce::String::charToString (0xe9), 122) })
    {
        // " M1" needs three bytes, so 128 x's shrink to at most 125, and 122 two-byte characters
        // to at most 120.
        const auto first = suggestPresetName (base, { base });
        EXPECT_TRUE (first.endsWith (" M1")) << first;
        EXPECT_EQ (legalPresetName (first), first);
        const auto second = suggestPresetName (base, { base, first });
        EXPECT_TRUE (second.endsWith (" M2")) << second;
        EXPECT_EQ (legalPresetName (second), second);
    }
}

TEST (PresetNaming, AllNumbersTakenGivesCopy)
{
    juce::StringArray taken;
    for (int i = 1; i <= 998; ++i)
        taken.add ("X M" + juce::String (i));

    // Numbers stop at 998; after that the suffix is a word.
    EXPECT_EQ (suggestPresetName ("X", taken), "X Copy");
    EXPECT_EQ (suggestPresetName ("X M7", taken), "X Copy");

    taken.remove (997); // "X M998"
    EXPECT_EQ (suggestPresetName ("X", taken), "X M998");
}
