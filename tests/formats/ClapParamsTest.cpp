/*
 * Checks the CLAP parameter extension from the host's side: the parameter list, the conversion
 * between values and text, and the values a host sends through process or flush. Most tests run a
 * table of cases against one plug-in instance, and the trace names the row that failed. Because
 * the instance is shared by all rows, a value set by one row is still there for the next.
 */
#include "formats/ClapPluginFixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Tavi::Testing
{

using ClapParams = ClapPluginFixture;

TEST_F (ClapParams, ListsTheSeventeenParametersWithStableIdsRangesAndDefaults)
{
    struct Case
    {
        clap_id id;
        const char* name;
        double min, max, def;
        bool stepped;
    };
    // The rows follow the plug-in's index order, and each id is its index plus one. Hosts store
    // automation under these ids, so an existing id must not move to another parameter.
    const Case cases[] {
        { 1, "Motion Mode", 0, 5, 0, true },          { 2, "Tempo Sync", 0, 1, 1, true },
        { 3, "Sync Rate", 0, 8, 6, true },            { 4, "Free Rate", 0.05, 12, 0.25, false },
        { 5, "Radius", 0, 1, 0.78, false },           { 6, "3D Depth", 0, 1, 0.74, false },
        { 7, "Doppler", 0, 1, 0.24, false },          { 8, "Distance Air", 0, 1, 0.30, false },
        { 9, "Mono Bass", 0, 300, 110, false },       { 10, "Mix", 0, 1, 1, false },
        { 11, "Dual Mirror", 0, 1, 0, true },         { 12, "Reverse Direction", 0, 1, 0, true },
        { 13, "Audio Reactive", 0, 1, 0, true },      { 14, "Position X", -1, 1, 0, false },
        { 15, "Position Y", -1, 1, 0.65, false },     { 16, "Bypass", 0, 1, 0, true },
        { 17, "Head Model", 0, 1, 0, true },
    };

    ASSERT_EQ (params->count (plugin), std::size (cases));
    for (uint32_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        EXPECT_EQ (info.id, c.id);
        EXPECT_STREQ (info.name, c.name);
        // The bounds are compared with a tolerance because a number like 0.05 changes slightly
        // when it passes through a float.
        EXPECT_NEAR (info.min_value, c.min, 1e-6);
        EXPECT_NEAR (info.max_value, c.max, 1e-6);
        EXPECT_NEAR (info.default_value, c.def, 1e-5);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, c.stepped);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, c.id == 16) << "the host's bypass is the bypass parameter";
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN), 0u);
        EXPECT_NEAR (valueOf (c.id), c.def, 1e-5);
    }

    clap_param_info_t info {};
    // Index 17 is one past the end and so is id 18, since ids start at 1. Both must be refused.
    EXPECT_FALSE (params->get_info (plugin, (uint32_t) std::size (cases), &info));
    double v = 0;
    EXPECT_FALSE (params->get_value (plugin, 18, &v));
}

TEST_F (ClapParams, TextConversionsRoundTripThroughTheFrameworkTexts)
{
    struct Case
    {
        clap_id id;
        double value;
        const char* text; // nullptr: whatever the framework shows
    };
    const Case cases[] {
        { ClapIds::mode, 2, "PENDULUM" }, { ClapIds::mode, 5, "MANUAL" },   { ClapIds::syncRate, 2, "1/8T" },
        { ClapIds::syncRate, 8, "8 Bars" }, { ClapIds::sync, 1, "On" },     { ClapIds::bypass, 0, "Off" },
        { ClapIds::freeHz, 0.25, "0.25 Hz" }, { ClapIds::monoBassHz, 110, "110 Hz" },
        { ClapIds::radius, 0.78, nullptr }, { ClapIds::manualX, -0.25, nullptr }, { ClapIds::freeHz, 12, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.id) + " " + std::to_string (c.value));
        char text[128] {};
        ASSERT_TRUE (params->value_to_text (plugin, c.id, c.value, text, sizeof (text)));
        // Rows without a text check only that the value survives the round trip.
        if (c.text != nullptr)
        {
            EXPECT_STREQ (text, c.text);
        }

        // No parameter's range contains -99, so a conversion that reports success without writing
        // a value fails the comparison.
        double back = -99;
        ASSERT_TRUE (params->text_to_value (plugin, c.id, text, &back));
        EXPECT_NEAR (back, c.value, 1e-4);
    }
}

// Every text the plug-in shows reads back as a value that shows the same text: every step of a
// stepped parameter, and a fine grid across each continuous one.
TEST_F (ClapParams, EveryValueTextReadsBackToTheSameText)
{
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        const bool stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        // A stepped parameter gets one point per step: a range of 0 to 5 gives k = 0 ... 5, six
        // values. A continuous one gets 1001 points, both ends included.
        const int points = stepped ? (int) (info.max_value - info.min_value) : 1000;
        for (int k = 0; k <= points; ++k)
        {
            // Multiplying before dividing keeps the steps whole: for the range 0 to 5 and k = 3
            // this is 5 × 3 / 5 = 3. The exact comparison below relies on it.
            const double value = info.min_value + (info.max_value - info.min_value) * k / points;
            char text[128] {}, again[128] {};
            ASSERT_TRUE (params->value_to_text (plugin, info.id, value, text, sizeof (text)));
            double back = -99;
            ASSERT_TRUE (params->text_to_value (plugin, info.id, text, &back)) << info.name << ": " << text;
            // A text may round a continuous value, so the two texts are compared and not the
            // values. Only steps must come back exactly.
            ASSERT_TRUE (params->value_to_text (plugin, info.id, back, again, sizeof (again)));
            ASSERT_STREQ (again, text) << info.name << " at " << value;
            if (stepped)
            {
                ASSERT_EQ (back, value) << info.name;
            }
        }
    }
}

TEST_F (ClapParams, TextToValueReadsTypedTextAndRefusesNonsense)
{
    // Made of digits only, so it is the length that gets this text refused; a short number above
    // the range, like 99, is accepted and clamped.
    const std::string longText (2000, '1');
    struct Case
    {
        clap_id id;
        const char* text;
        bool accepted;
        double value;
    };
    // Units are optional, choices match in any letter case or by number, and numbers beyond the
    // range are clamped, so 99 becomes 12. Unknown words, empty text and unknown ids are refused.
    const Case cases[] {
        { ClapIds::freeHz, "7 Hz", true, 7 },      { ClapIds::freeHz, "3.5", true, 3.5 },
        { ClapIds::freeHz, "99", true, 12 },       { ClapIds::mode, "manual", true, 5 },
        { ClapIds::mode, "3", true, 3 },           { ClapIds::mode, "SPIRAL", false, 0 },
        { ClapIds::sync, "off", true, 0 },         { ClapIds::sync, "maybe", false, 0 },
        { ClapIds::radius, "wide", false, 0 },     { ClapIds::radius, "", false, 0 },
        { 999, "1", false, 0 },
        // Malformed UTF-8 (the framework's string functions read past its end) and very long text.
        { ClapIds::sync, "o\xf0", false, 0 },    { ClapIds::freeHz, "3\xc3", false, 0 },
        { ClapIds::mix, "\x80\x80", false, 0 },   { ClapIds::freeHz, "nan.5 Hz", false, 0 },
        { ClapIds::freeHz, longText.c_str(), false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        double v = -99;
        EXPECT_EQ (params->text_to_value (plugin, c.id, c.text, &v), c.accepted);
        // The value is checked only for accepted text; what a refused conversion leaves in v is
        // not part of the test.
        if (c.accepted)
        {
            EXPECT_NEAR (v, c.value, 1e-4);
        }
    }

    // PENDULUM has to be cut to fit: three characters and the terminating null fill the four
    // bytes.
    char tiny[4] {};
    ASSERT_TRUE (params->value_to_text (plugin, ClapIds::mode, 2, tiny, sizeof (tiny)));
    EXPECT_EQ (std::strlen (tiny), 3u);
}

TEST_F (ClapParams, HostValuesAreClampedTruncatedWhenSteppedAndNeverEchoed)
{
    struct Case
    {
        const char* name;
        clap_id id;
        double sent;
        double expected;
    };
    // Truncation and rounding differ for 2.9: the mode becomes 2, not 3. The last two rows expect
    // the defaults of Mix and Position X, which no earlier row has changed, so an ignored value
    // leaves them as they were.
    const Case cases[] {
        { "inside the range", ClapIds::radius, 0.4, 0.4 },
        { "above the range", ClapIds::radius, 5.0, 1.0 },
        { "below the range", ClapIds::monoBassHz, -20.0, 0.0 },
        { "stepped values truncate", ClapIds::mode, 2.9, 2.0 },
        { "not a number is ignored", ClapIds::mix, std::nan (""), 1.0 },
        { "infinity is ignored", ClapIds::manualX, INFINITY, 0.0 },
    };

    activate();
    ClapStereoBlock block (64, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClapInputEvents in;
        in.addParamValue (c.id, c.sent);
        in.addParamValue (12345, 1.0); // unknown ids are skipped
        ClapOutputEvents out;
        ASSERT_EQ (host.process (block, 64, &in, &out), CLAP_PROCESS_CONTINUE);
        EXPECT_NEAR (valueOf (c.id), c.expected, 1e-6);
        // A value from the host must not come back as an output event, or the host could record
        // its own automation as a change made by the plug-in.
        EXPECT_TRUE (out.events().empty());
    }
    // Nothing was queued for the host, so the plug-in had no reason to ask for a flush.
    EXPECT_EQ (host.flushRequests, 0);
}

TEST_F (ClapParams, FlushAppliesHostValuesWhileInactive)
{
    // The plug-in is not activated in this test. Without process calls, flush is the way for a
    // host to deliver parameter events.
    ClapInputEvents in;
    in.addParamValue (ClapIds::syncRate, 3);
    in.addParamValue (ClapIds::freeHz, 2.5);
    ClapOutputEvents out;

    params->flush (plugin, in.get(), out.get());
    EXPECT_NEAR (valueOf (ClapIds::syncRate), 3.0, 1e-6);
    EXPECT_NEAR (valueOf (ClapIds::freeHz), 2.5, 1e-5);
    EXPECT_TRUE (out.events().empty());
    EXPECT_EQ (host.flushRequests, 0);
}

} // namespace Tavi::Testing
