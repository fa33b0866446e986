// Host states handed to the built VST3 component's setState directly, through streams of our own:
// the framework wrapper's private-data trailer, its stream reading, and the processor behind it.

#include "formats/Vst3StateStream.h"
#include "formats/Vst3TestHost.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>


using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    constexpr char trailerId[] = "JUCEPrivateData";
    constexpr size_t trailerIdSize = sizeof (trailerId) - 1;

    // The block the wrapper keeps after the plug-in's state when the plug-in has no bypass
    // parameter of its own: bypass on or off.
    juce::MemoryBlock privateData (bool bypassed)
    {
        juce::ValueTree tree (trailerId);
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // A component state as the wrapper writes it: the plug-in's state, 8 zero bytes, the private
    // data, its size and the identifier.
    juce::MemoryBlock withTrailer (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& priv,
                                   juce::uint64 sizeField)
    {
        juce::MemoryOutputStream out;
        out << pluginState;
        out.writeInt64 (0);
        out << priv;
        out.writeInt64 ((juce::int64) sizeField);
        out.write (trailerId, trailerIdSize);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // The plain radius in a component state's document (-1 when there is none).
    double radiusIn (const juce::MemoryBlock& component)
    {
        const auto tree = readUntrustedXmlFromBinary (component.getData(), (int) component.getSize());
        return tree.getChildWithProperty ("id", "radius").getProperty ("value", -1.0);
    }

    class Vst3StateEntry : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            instance = loadTaviVst3();
            ASSERT_NE (instance, nullptr);
            struct Visitor : juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
                Steinberg::Vst::IComponent* found = nullptr;
            } visitor;
            instance->getExtensions (visitor);
            component = visitor.found;
            ASSERT_NE (component, nullptr);

            TaviAudioProcessor edited;
            edited.setParameterPlain ("radius", editedRadius, false);
            editedState = stateOf (edited);
            TaviAudioProcessor defaults;
            baseline = withTrailer (stateOf (defaults), privateData (false), privateData (false).getSize());
        }

        void TearDown() override { instance.reset(); }

        bool setState (const juce::MemoryBlock& bytes, bool sizeable = true, int chunk = 1 << 30)
        {
            Vst3StateStream stream (bytes.getData(), bytes.getSize(), sizeable, chunk);
            return component->setState (&stream) == Steinberg::kResultTrue;
        }

        static constexpr float editedRadius = 0.37f;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        Steinberg::Vst::IComponent* component = nullptr;
        juce::MemoryBlock editedState, baseline;
    };
} // namespace

// Each trailer either restores the plug-in's state or leaves it as it was; none reads outside
// the block (the sanitizer build checks that), hangs or allocates without bound. (The private
// data is never read: the plug-in has a bypass parameter of its own.)
TEST_F (Vst3StateEntry, TrailersAreReadWithinTheBlock)
{
    const auto off = privateData (false);
    const auto whole = withTrailer (editedState, off, off.getSize());
    // The largest size that fits: all the bytes before the zeros that start the trailer.
    const auto largestSize = whole.getSize() - 8 - 8 - trailerIdSize;

    // Private data the generic value-tree reader would trust: a child count of 2^31 - 1 (one
    // allocation of 16 GB) and an array of as many elements (a loop that does not end).
    juce::MemoryOutputStream hugeChildren;
    hugeChildren.writeString (trailerId);
    hugeChildren.writeCompressedInt (0);
    hugeChildren.writeCompressedInt (0x7fffffff);
    juce::MemoryOutputStream hugeArray;
    hugeArray.writeString (trailerId);
    hugeArray.writeCompressedInt (1);
    hugeArray.writeString ("Bypass");
    hugeArray.writeCompressedInt (1);
    hugeArray.writeByte (7); // an array
    hugeArray.writeCompressedInt (0x7fffffff);

    auto endsInALeadByte = whole;
    static_cast<char*> (endsInALeadByte.getData())[endsInALeadByte.getSize() - 1] = (char) 0xf0;

    juce::MemoryBlock onlyATrailer;
    onlyATrailer.append ("\0\0\0\0\0\0\0\0", 8);
    onlyATrailer.append (trailerId, trailerIdSize);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool restores;
    };
    const Case cases[] {
        { "the wrapper's own trailer", whole, true },
        { "size 2^64 - 1 (underflow)", withTrailer (editedState, off, ~(juce::uint64) 0), true },
        { "size 2^63", withTrailer (editedState, off, (juce::uint64) 1 << 63), true },
        { "size one more than the block holds", withTrailer (editedState, off, largestSize + 1), true },
        { "the largest size that fits", withTrailer (editedState, off, largestSize), false },
        { "private data with 2^31 children", withTrailer (editedState, hugeChildren.getMemoryBlock(), hugeChildren.getDataSize()), true },
        { "private data with an endless array", withTrailer (editedState, hugeArray.getMemoryBlock(), hugeArray.getDataSize()), true },
        { "last byte starts a UTF-8 sequence", endsInALeadByte, true },
        { "a trailer and nothing else", onlyATrailer, false },
        { "identifier alone", juce::MemoryBlock (trailerId, trailerIdSize), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (setState (baseline));
        ASSERT_NE (radiusIn (componentState (*instance)), (double) editedRadius);

        setState (c.bytes);
        EXPECT_EQ (radiusIn (componentState (*instance)) == (double) editedRadius, c.restores);
    }
}

// Hosts hand over states in pieces: every chunk size and both read paths restore the same state.
TEST_F (Vst3StateEntry, ShortReadsRestoreTheWholeState)
{
    const auto whole = withTrailer (editedState, privateData (true), privateData (true).getSize());
    for (const bool sizeable : { true, false })
        for (const int chunk : { 1, 7, 4096 })
        {
            SCOPED_TRACE (juce::String (sizeable ? "sizeable" : "plain") + " stream, chunks of " + juce::String (chunk));
            ASSERT_TRUE (setState (baseline));
            EXPECT_TRUE (setState (whole, sizeable, chunk));
            EXPECT_EQ (radiusIn (componentState (*instance)), (double) editedRadius);
        }
}

// A state with a user's SOFA file: the component reads the file again and saves its path.
TEST_F (Vst3StateEntry, AUserSofaFileRoundTrips)
{
    TaviAudioProcessor withSet;
    juce::String error;
    ASSERT_TRUE (withSet.hrtf.loadFile (TAVI_KEMAR_SOFA, error)) << error;
    ASSERT_TRUE (setState (withTrailer (stateOf (withSet), privateData (false), privateData (false).getSize())));
    const auto saved = componentState (*instance);
    const auto tree = readUntrustedXmlFromBinary (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (tree.getProperty ("hrtfFile").toString(), TAVI_KEMAR_SOFA);
    ASSERT_TRUE (setState (baseline));
    EXPECT_FALSE (readUntrustedXmlFromBinary (componentState (*instance).getData(), (int) componentState (*instance).getSize())
                      .hasProperty ("hrtfFile"))
        << "a state without one goes back to the built-in set";
}

// A state above the cap is refused whole, however the host delivers it.
TEST_F (Vst3StateEntry, StateAboveTheCapIsRefused)
{
    TaviAudioProcessor edited;
    edited.setParameterPlain ("radius", editedRadius, false);
    auto tree = edited.copyParameterState();
    tree.setProperty ("junk", juce::String::repeatedString ("x", maxHostStateBytes), nullptr);
    juce::MemoryBlock big;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), big);
    ASSERT_GT (big.getSize(), (size_t) maxHostStateBytes);

    for (const bool sizeable : { true, false })
    {
        ASSERT_TRUE (setState (baseline));
        setState (withTrailer (big, privateData (false), privateData (false).getSize()), sizeable, 65536);
        EXPECT_NE (radiusIn (componentState (*instance)), (double) editedRadius);
    }
}

// A program-list value from the host outside 0..1 selects the nearer end of the bank (the
// wrapper's conversion to a program number overflowed before); NaN selects the first.
TEST_F (Vst3StateEntry, ProgramValuesOutsideTheRangeSelectAnEndOfTheBank)
{
    juce::AudioProcessorParameter* program = nullptr;
    for (auto* param : instance->getParameters())
        if (param->getName (64) == "Program")
            program = param;
    ASSERT_NE (program, nullptr);

    instance->prepareToPlay (48000.0, 64);
    const int last = instance->getNumPrograms() - 1;
    struct Case
    {
        float value;
        int expected;
    };
    const Case cases[] { { 1.0e30f, last }, { -1.0e30f, 0 }, { std::numeric_limits<float>::infinity(), last },
                         { -std::numeric_limits<float>::infinity(), 0 }, { 0.5f, last / 2 + 1 }, { 2.0f, last } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ASSERT_TRUE (setState (baseline));
        program->setValue (c.value);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        const auto saved = componentState (*instance);
        const auto tree = readUntrustedXmlFromBinary (saved.getData(), (int) saved.getSize());
        EXPECT_EQ ((int) tree.getProperty ("presetIndex", -1), c.expected);
    }
}
