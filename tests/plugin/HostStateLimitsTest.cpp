// Host states of any size and content: a state above the cap is refused before any of it is
// read, and whatever a restore does not read is not carried into later saves.

#include "presets/UntrustedXml.h"
#include "presets/PresetTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock binaryOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    }

    // The binary wrapper around a text, as copyXmlToBinary writes it, so the text may hold what
    // the framework's writer would escape.
    juce::MemoryBlock wrapped (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        out.flush();
        return block;
    }

    // The processor's document with a root attribute holding count copies of one character.
    juce::String withRootAttribute (TaviAudioProcessor& source, const char* character, int count)
    {
        const auto state = stateOf (source);
        const auto text = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())
                              ->toString (juce::XmlElement::TextFormat().singleLine());
        const auto rootEnd = text.indexOf ("<TaviState") + (int) std::strlen ("<TaviState");
        return text.substring (0, rootEnd) + " junk=\"" + juce::String::repeatedString (character, count) + "\""
             + text.substring (rootEnd);
    }

    // A state of exactly totalBytes.
    juce::MemoryBlock stateOfSize (TaviAudioProcessor& source, size_t totalBytes)
    {
        const auto bare = wrapped (withRootAttribute (source, "x", 0)).getSize();
        return wrapped (withRootAttribute (source, "x", (int) (totalBytes - bare)));
    }

    class HostStateLimits : public TemporaryHomeTest
    {
    protected:
        void SetUp() override
        {
            TemporaryHomeTest::SetUp();
            edited.setParameterPlain (ParamIDs::radius, 0.31f, false);
            edited.setParameterPlain (ParamIDs::mode, 3.0f, false);
        }

        TaviAudioProcessor edited;
    };
} // namespace

TEST_F (HostStateLimits, StatesAboveTheCapAreRefusedBeforeTheyAreRead)
{
    struct Case
    {
        const char* what;
        size_t bytes;
        bool accepted;
    };
    const Case cases[] {
        { "at the cap", (size_t) maxHostStateBytes, true },
        { "one byte above", (size_t) maxHostStateBytes + 1, false },
        { "100 MB", (size_t) 100 << 20, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = stateOfSize (edited, c.bytes);
        ASSERT_EQ (block.getSize(), c.bytes);

        TaviAudioProcessor p;
        const auto before = ProcessorSnapshot::of (p);
        ScopedAllocationCounter allocations;
        EXPECT_EQ (p.restoreStateInformation (block.getData(), (int) block.getSize()), c.accepted);
        const auto allocated = allocations.getCount();

        EXPECT_EQ (ProcessorSnapshot::of (p) == before, ! c.accepted);
        if (! c.accepted)
            EXPECT_EQ (allocated, 0) << "a refused state is not read at all";
    }
}

// A state with unread content saves exactly what the same state without it saves.
TEST_F (HostStateLimits, WhatARestoreDoesNotReadIsNotSavedAgain)
{
    const auto clean = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (stateOf (edited).getData(),
                                                                                            (int) stateOf (edited).getSize()));
    const auto radiusChild = [] (juce::ValueTree& tree) { return tree.getChildWithProperty ("id", ParamIDs::radius); };

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> addJunk;
    };
    const Case cases[] {
        { "an attribute on a parameter", [&] (auto& t) { radiusChild (t).setProperty ("junk", juce::String::repeatedString ("\t", 1000), nullptr); } },
        { "children inside a parameter", [&] (auto& t) { auto r = radiusChild (t); for (int i = 0; i < 100; ++i) r.appendChild (juce::ValueTree ("Deep"), nullptr); } },
        { "a second child for a parameter", [] (auto& t) {
              juce::ValueTree again ("PARAM");
              again.setProperty ("id", ParamIDs::radius, nullptr);
              again.setProperty ("value", juce::String::repeatedString ("9", 1000), nullptr);
              t.appendChild (again, nullptr); } },
        { "children naming no parameter", [] (auto& t) {
              for (int i = 0; i < 1000; ++i)
              {
                  juce::ValueTree other ("Other");
                  other.setProperty ("id", "speed" + juce::String (i), nullptr);
                  t.appendChild (other, nullptr);
              } } },
        { "a child without an id", [] (auto& t) { t.appendChild (juce::ValueTree ("Editor"), nullptr); } },
        { "a root attribute of a million line ends", nullptr },
    };

    TaviAudioProcessor reference;
    const auto cleanBlock = binaryOf (clean);
    ASSERT_TRUE (reference.restoreStateInformation (cleanBlock.getData(), (int) cleanBlock.getSize()));
    const auto expected = stateOf (reference);

    // One megabyte of raw line ends in an attribute would be written back as five megabytes
    // (each one "&#10;"): above the cap, so the next load of the project would refuse it.
    const auto lineEndsBlock = wrapped (withRootAttribute (edited, "\n", 1 << 20));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto tree = clean.createCopy();
        if (c.addJunk != nullptr)
            c.addJunk (tree);
        const auto block = c.addJunk == nullptr ? lineEndsBlock : binaryOf (tree);

        TaviAudioProcessor p;
        ASSERT_TRUE (p.restoreStateInformation (block.getData(), (int) block.getSize()));
        const auto saved = stateOf (p);
        EXPECT_EQ (saved, expected) << saved.getSize() << " bytes saved";
        EXPECT_EQ (ProcessorSnapshot::of (p), ProcessorSnapshot::of (reference));
    }
}
