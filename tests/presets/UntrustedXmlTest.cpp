#include "presets/UntrustedXml.h"
#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    juce::String nested (int depth, const juce::String& openTag = "<a>")
    {
        return "<TaviState>" + juce::String::repeatedString (openTag, depth - 1)
             + juce::String::repeatedString ("</a>", depth - 1) + "</TaviState>";
    }

    juce::MemoryBlock wrapped (const juce::MemoryBlock& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getSize() + 1);
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return block;
    }

    juce::MemoryBlock wrapped (const char* text) { return wrapped (juce::MemoryBlock (text, std::strlen (text))); }

    bool readsFromBinary (const juce::MemoryBlock& block)
    {
        return readUntrustedXmlFromBinary (block.getData(), (int) block.getSize()).isValid();
    }

    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }
} // namespace

// Refused: what hangs JUCE's reader, overflows its stack, reads past the text or leaves a value
// tree that saves something other than it holds; and, to keep the rule simple, any processing
// instruction but the leading declaration.
TEST (UntrustedXml, RefusesWhatTheReaderMishandles)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\r\n<TaviState a=\"1\"><PARAM id=\"radius\"/></TaviState>", true },
        { "comments and text", "<TaviState><!-- c -->text<PARAM id=\"x\"/>&amp;&#10;&#x1F600;</TaviState>", true },
        { "a self-referencing entity", "<!DOCTYPE a [<!ENTITY x \"&x;&x;\">]><TaviState a=\"&x;\"/>", false },
        { "a processing instruction before text", "<TaviState>a<?pi?>b</TaviState>", false },
        { "a processing instruction after the root", "<TaviState/><?pi?>", false },
        { "a declaration that never ends", "<?xml version=\"1.0\"<TaviState/>", false },
        { "two attributes of one name", "<TaviState><PARAM id=\"radius\" value=\"0.2\" value=\"0.9\"/></TaviState>", false },
        { "a reference beyond Unicode", "<TaviState a=\"&#1114112;\"/>", false },
        { "a hex reference beyond Unicode", "<TaviState a=\"&#x110000;\"/>", false },
        { "a reference to character 0", "<TaviState>&#0;</TaviState>", false },
        { "a reference with letters", "<TaviState>&#12z;</TaviState>", false },
        // Raw bytes in a String, as a file read without decoding gives them: the reader would step
        // over the terminator after a lead byte.
        { "a lead byte before the end", juce::String::fromUTF8 ("<TaviState>\xf2</TaviState>"), false },
        { "a lone continuation byte", juce::String::fromUTF8 ("<TaviState a=\"\x80\"/>"), false },
        { "32 levels", nested (32), true },
        { "33 levels", nested (33), false },
        { "33 levels with comments before quotes", nested (33, "<a x=<!-- c -->\"v\">"), false },
        { "33 levels with markup inside quotes", nested (33, "<a x=\"/>\" y='</b>'>"), false },
        { "33 levels with a gap before the name", nested (33, "< a >"), false },
        { "many self-closed siblings", "<TaviState>" + juce::String::repeatedString ("<Map kind=\"3\"/>", 500) + "</TaviState>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readUntrustedXml (c.text).isValid(), c.accepted) << c.what;
}

TEST (UntrustedXml, StateWrapperTextMustBeWellFormedUtf8)
{
    EXPECT_TRUE (readsFromBinary (wrapped ("<TaviState name=\"\xc3\xa9\"/>")));
    EXPECT_FALSE (readsFromBinary (wrapped ("<TaviState name=\"\xff\xfe\"/>"))) << "not UTF-8";
    EXPECT_FALSE (readsFromBinary (wrapped ("<TaviState name=\"\xe2\x82\"/>"))) << "a cut sequence";
    EXPECT_FALSE (readsFromBinary (wrapped ("<TaviState>a<?pi?>b</TaviState>")));

    auto cut = wrapped ("<TaviState/>\xf0");
    cut.setSize (cut.getSize() - 1); // the length still counts the missing byte
    EXPECT_FALSE (readsFromBinary (cut));
}

// A file holding only a byte-order mark decodes to an empty text without reading past its bytes
// (on the heap, so the sanitizer sees a read past the end).
TEST (UntrustedXml, OnlyAByteOrderMarkDecodesToNothing)
{
    const std::vector<char> bom { '\xef', '\xbb', '\xbf' };
    EXPECT_TRUE (juce::String::createStringFromData (bom.data(), (int) bom.size()).isEmpty());
    EXPECT_FALSE (readUntrustedXml (juce::String::createStringFromData (bom.data(), (int) bom.size())).isValid());
}

// Attribute values are read as numbers: an exponent of any length reads as infinity or zero (the
// framework's reader overflowed an int on one, caught by the undefined-behaviour checker).
TEST (UntrustedXml, NumbersWithHugeExponentsReadAsInfinityOrZero)
{
    EXPECT_TRUE (std::isinf (juce::String ("1e12000000470").getDoubleValue()));
    EXPECT_EQ (juce::String ("1e-12000000470").getDoubleValue(), 0.0);
    EXPECT_EQ (juce::String ("2.5e0000000000000000001").getDoubleValue(), 25.0);
}

class UntrustedXmlProcessor : public TemporaryHomeTest
{
protected:
    TaviAudioProcessor p;
};

TEST_F (UntrustedXmlProcessor, OwnDocumentsAlwaysReadBack)
{
    // Control characters are written as character references, markup as entities.
    const juce::String name = juce::String ("Odd \x01\x1f\t name <?pi?> <!DOCTYPE x> &#99999999; ") + juce::String::charToString (0x10ffff);
    p.presets.loadFactoryPreset (9, false);
    p.presets.setIdentity ({ 9, true, name });
    p.knobLocks[2] = true;

    TaviAudioProcessor copy;
    const auto saved = stateOf (p);
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (copy.presets.getIdentity().userPresetName, name);
    EXPECT_EQ (copy.presets.getIdentity().presetIndex, 9);
    EXPECT_EQ (stateOf (copy), saved);

    EXPECT_TRUE (copy.presets.applyPresetXml (p.presets.buildPresetXml(), false));
    EXPECT_TRUE (copy.knobLocks[2]);
}

TEST_F (UntrustedXmlProcessor, RefusedStateChangesNothing)
{
    p.presets.loadFactoryPreset (5, false);
    const auto before = ProcessorSnapshot::of (p);
    const auto version = p.stateVersion.load();

    for (const auto* text : { "<TaviState presetIndex=\"7\"><PARAM id=\"radius\" value=\"0.1\"/>x<?pi?>y</TaviState>",
                              "<TaviState presetIndex=\"7\"><PARAM id=\"radius\" value=\"0.1\" value=\"0.2\"/></TaviState>",
                              "<taviState presetIndex=\"7\"/>" })
    {
        const auto block = wrapped (text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (ProcessorSnapshot::of (p), before) << text;
    }
    EXPECT_EQ (p.stateVersion.load(), version);
    EXPECT_FALSE (p.presets.applyPresetXml ("<taviState><PARAM id=\"radius\" value=\"0.1\"/></taviState>", false))
        << "the root's name is compared exactly";
}

// A value that is not a number cannot be clamped: the parameter keeps the value it had.
TEST_F (UntrustedXmlProcessor, NaNValuesLeaveTheParameter)
{
    p.setParameterPlain (ParamIDs::radius, 0.3f, false);
    p.setParameterPlain (ParamIDs::manualX, -0.5f, false);

    const auto block = wrapped ("<TaviState><PARAM id=\"radius\" value=\"nan\"/><Other id=\"manualX\" value=\"NaN\"/>"
                                "<PARAM id=\"depth\" value=\"0.25\"/></TaviState>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::radius), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::manualX), -0.5f) << "the tree reads any child that names a parameter";
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::depth), 0.25f);

    EXPECT_TRUE (p.presets.applyPresetXml ("<TaviState><PARAM id=\"radius\" value=\"nan\"/><PARAM id=\"mix\" value=\"0.5\"/></TaviState>", true));
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::radius), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::mix), 0.5f);

    p.setParameterPlain (ParamIDs::radius, std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::radius), 0.3f);
}
