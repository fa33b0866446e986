/*
 * Checks that the CLAP plug-in saves and loads the processor's own state bytes, both through the
 * plain state extension and through the one that adds a context. The test streams hand data over
 * in pieces of a chosen size, so the plug-in has to cope with partial reads and writes. An
 * in-process TaviAudioProcessor builds states to load and reads back saved ones, including MIDI
 * mappings, which are not parameter values. The context decides whether a load replaces those
 * mappings; for the known contexts the saved bytes are the same.
 */
#include "formats/ClapPluginFixture.h"
#include "formats/ClapTestStreams.h"
#include "modulation/MidiMapping.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tavi::Testing
{

namespace
{
    // A state of the processor's own with a root attribute that takes it past the cap.
    std::vector<char> stateAboveTheCap()
    {
        TaviAudioProcessor processor;
        auto tree = processor.copyParameterState();
        // This attribute alone holds maxHostStateBytes characters, so the XML around it pushes the
        // total above the cap. The rest stays a valid state, which leaves size as the reason for
        // refusal.
        tree.setProperty ("junk", juce::String::repeatedString ("x", maxHostStateBytes), nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return { (const char*) block.getData(), (const char*) block.getData() + block.getSize() };
    }
} // namespace

class ClapState : public ClapPluginFixture
{
protected:
    void SetUp() override
    {
        ClapPluginFixture::SetUp();
        state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        ASSERT_NE (state, nullptr);
    }

    void setFromHost (clap_id id, double value)
    {
        ClapInputEvents in;
        in.addParamValue (id, value);
        params->flush (plugin, in.get(), nullptr);
    }

    // step is the piece size of the stream: 5 forces many short writes, while a negative value
    // makes the stream fail.
    std::vector<char> save (int64_t step = 1 << 20)
    {
        ClapByteStream s;
        s.step = step;
        const auto out = s.output();
        EXPECT_TRUE (state->save (plugin, &out));
        return s.bytes;
    }

    // Takes the bytes by value and moves them into the stream, so the caller's vector stays usable
    // for later comparison.
    bool load (std::vector<char> bytes, int64_t step = 1 << 20)
    {
        ClapByteStream s { std::move (bytes), 0, step };
        const auto in = s.input();
        return state->load (plugin, &in);
    }

    const clap_plugin_state_t* state = nullptr;
};

TEST_F (ClapState, SavesTheProcessorsOwnStateBytes)
{
    setFromHost (ClapIds::radius, 0.4);
    setFromHost (ClapIds::mode, 3);
    const auto bytes = save();
    // JUCE's binary XML begins with eight bytes, the "VC2!" mark and a length, so a real state
    // must be longer than that.
    ASSERT_GT (bytes.size(), 8u);
    EXPECT_EQ (std::string (bytes.data(), 4), "VC2!");

    // The same bytes restore an in-process processor: one state for every format.
    TaviAudioProcessor processor;
    processor.setStateInformation (bytes.data(), (int) bytes.size());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("radius")->load(), 0.4f, 1e-6f);
    EXPECT_EQ (processor.makeEngineSettings().mode, 3);

    // Saving once more from the restored processor must give identical bytes, so nothing is lost
    // or reordered on the way.
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    EXPECT_EQ (std::vector<char> ((const char*) own.getData(), (const char*) own.getData() + own.getSize()), bytes);
}

TEST_F (ClapState, LoadsAStateSavedByTheProcessorAndTellsTheHostToRescan)
{
    TaviAudioProcessor processor;
    processor.setParameterPlain ("mix", 0.3f, true);
    processor.setParameterPlain ("syncRate", 2.0f, true);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const std::vector<char> bytes ((const char*) saved.getData(), (const char*) saved.getData() + saved.getSize());
    // Pieces of 7 bytes split even the eight-byte header over two reads, so the plug-in must
    // gather the stream before it parses.
    ASSERT_TRUE (load (bytes, 7)); // the host may hand the bytes over in small pieces
    EXPECT_NEAR (valueOf (ClapIds::mix), 0.3, 1e-6);
    EXPECT_NEAR (valueOf (3), 2.0, 1e-6);

    ASSERT_FALSE (host.paramRescans.empty());
    EXPECT_NE (host.paramRescans.back() & CLAP_PARAM_RESCAN_VALUES, 0u);
    EXPECT_EQ (host.flushRequests, 0) << "restored values are not reported as edits";
}

TEST_F (ClapState, SaveAndLoadRoundTripThroughPartialWrites)
{
    setFromHost (ClapIds::freeHz, 3.3);
    setFromHost (ClapIds::bypass, 1);
    const auto bytes = save (5);
    // The second save uses the large default step; the piece size must not alter the content.
    EXPECT_EQ (bytes, save());

    // Both values are moved away before the load, so the checks after it cannot pass on what was
    // already set.
    setFromHost (ClapIds::freeHz, 1.0);
    setFromHost (ClapIds::bypass, 0);
    ASSERT_TRUE (load (bytes));
    EXPECT_NEAR (valueOf (ClapIds::freeHz), 3.3, 1e-5);
    EXPECT_NEAR (valueOf (ClapIds::bypass), 1.0, 1e-6);

    // A state with a user's SOFA file: the plug-in reads the file again and saves its path.
    Tavi::TaviAudioProcessor withSet;
    juce::String error;
    ASSERT_TRUE (withSet.hrtf.loadFile (TAVI_KEMAR_SOFA, error)) << error;
    juce::MemoryBlock userState;
    withSet.getStateInformation (userState);
    const std::vector<char> userBytes (static_cast<const char*> (userState.getData()),
                                       static_cast<const char*> (userState.getData()) + userState.getSize());
    ASSERT_TRUE (load (userBytes, 7));
    const auto saved = save (5);
    // Equal bytes mean that the file's path survived along with the parameters; the attribute
    // check below then looks at the path by itself.
    EXPECT_EQ (saved, userBytes);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (saved.data(), (int) saved.size())->getStringAttribute ("hrtfFile"), TAVI_KEMAR_SOFA);
}

TEST_F (ClapState, BrokenStreamsAndBytesChangeNothing)
{
    setFromHost (ClapIds::radius, 0.55);

    ClapByteStream failing;
    // A stream that refuses the write has to surface as false from save().
    failing.step = -1;
    const auto out = failing.output();
    EXPECT_FALSE (state->save (plugin, &out));

    struct Case
    {
        const char* name;
        std::vector<char> bytes;
        int64_t step;
        bool accepted;
    };
    // The read error row has a correct mark, but its stream fails instead of delivering it. The
    // truncated row ends after one of the four length bytes. The last row arrives in pieces of
    // 4096 bytes, so the cap must hold for the sum of the reads and not for a single one.
    const Case cases[] {
        { "empty", {}, 64, false },
        { "read error", { 'V', 'C', '2', '!' }, -1, false },
        { "garbage", std::vector<char> (300, 'x'), 64, false },
        { "truncated header", { 'V', 'C', '2', '!', 10 }, 64, false },
        { "a state above the cap", stateAboveTheCap(), 4096, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (load (c.bytes, c.step), c.accepted);
        // Checked after each case, since a state applied in part could move radius away from 0.55.
        EXPECT_NEAR (valueOf (ClapIds::radius), 0.55, 1e-6);
    }
}

namespace
{
    // The state of an in-process processor with this radius and one controller mapped to Radius.
    std::vector<char> stateWithMapping (float radius, int controller)
    {
        TaviAudioProcessor processor;
        processor.setParameterPlain ("radius", radius, false);
        juce::ValueTree mappings ("MidiMappings");
        juce::ValueTree map ("Map");
        map.setProperty ("src", 0, nullptr);
        map.setProperty ("ch", 1, nullptr);
        map.setProperty ("num", controller, nullptr);
        map.setProperty ("kind", (int) MidiTargetKind::Radius, nullptr);
        mappings.appendChild (map, nullptr);
        // Goes in through the table's own tree reader, so the state taken below contains the
        // mapping as well as the radius.
        processor.midiTable.readMappingsTree (mappings);

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return { (const char*) block.getData(), (const char*) block.getData() + block.getSize() };
    }

    // The controller mapped to Radius in a saved state, or -1.
    int radiusController (const std::vector<char>& state)
    {
        // Restores the bytes in a short-lived processor, because the mapping table cannot be read
        // through the params extension. -1 cannot be confused with the controllers used here, 21
        // and 74.
        TaviAudioProcessor processor;
        processor.setStateInformation (state.data(), (int) state.size());
        const auto mapping = processor.midiTable.findMappingFor ((int) MidiTargetKind::Radius, 0);
        return mapping.has_value() ? mapping->number : -1;
    }
} // namespace

// Extends ClapState so that a test can set the scene with the plain save() and load() and compare
// the result with the context versions.
class ClapStateContext : public ClapState
{
protected:
    void SetUp() override
    {
        ClapState::SetUp();
        context = host.extension<clap_plugin_state_context_t> (CLAP_EXT_STATE_CONTEXT);
        ASSERT_NE (context, nullptr);
    }

    std::vector<char> saveFor (uint32_t type)
    {
        ClapByteStream s;
        const auto out = s.output();
        EXPECT_TRUE (context->save (plugin, &out, type));
        return s.bytes;
    }

    bool loadFor (uint32_t type, std::vector<char> bytes)
    {
        // Delivered in pieces of 1000 bytes, so context loads go through partial reads as well.
        ClapByteStream s { std::move (bytes), 0, 1000 };
        const auto in = s.input();
        return context->load (plugin, &in, type);
    }

    const clap_plugin_state_context_t* context = nullptr;
};

TEST_F (ClapStateContext, EveryContextSavesTheStateBytesAndRoundTrips)
{
    // Starts from a state with a mapping, so the byte comparisons cover the MIDI table and not
    // just the parameters.
    ASSERT_TRUE (load (stateWithMapping (0.35f, 21)));
    setFromHost (ClapIds::mode, 4);
    const auto plain = save();

    for (const uint32_t type : { CLAP_STATE_CONTEXT_FOR_PRESET, CLAP_STATE_CONTEXT_FOR_DUPLICATE, CLAP_STATE_CONTEXT_FOR_PROJECT })
    {
        SCOPED_TRACE (type);
        const auto bytes = saveFor (type);
        EXPECT_EQ (bytes, plain);

        // Moves mode to 1 first, so reading 4 afterwards proves that the load took effect.
        setFromHost (ClapIds::mode, 1);
        ASSERT_TRUE (loadFor (type, bytes));
        EXPECT_NEAR (valueOf (ClapIds::mode), 4.0, 1e-9);
        EXPECT_EQ (saveFor (type), bytes);
    }

    // CLAP numbers the contexts from 1 to 3, so 0 and 4 lie just outside at either end; both
    // saving and loading must refuse them.
    for (const uint32_t unknown : { 0u, 4u })
    {
        ClapByteStream s;
        const auto out = s.output();
        EXPECT_FALSE (context->save (plugin, &out, unknown));
        EXPECT_FALSE (loadFor (unknown, plain));
    }
}

TEST_F (ClapStateContext, APresetKeepsTheMidiMappingsAProjectOrDuplicateRestoresThem)
{
    // The two states differ in radius and in controller, so the result shows separately which of
    // the two a load replaced.
    const auto first = stateWithMapping (0.2f, 21);
    const auto second = stateWithMapping (0.6f, 74);

    struct Case
    {
        uint32_t type;
        int controllerAfter;
    };
    // Each round starts with controller 21. Loading the second state as a preset leaves 21 in
    // place; as a duplicate or a project it brings in 74.
    const Case cases[] {
        { CLAP_STATE_CONTEXT_FOR_PRESET, 21 },
        { CLAP_STATE_CONTEXT_FOR_DUPLICATE, 74 },
        { CLAP_STATE_CONTEXT_FOR_PROJECT, 74 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // A project load restores the mappings, so the 74 from an earlier round cannot carry over
        // into this one.
        ASSERT_TRUE (loadFor (CLAP_STATE_CONTEXT_FOR_PROJECT, first));
        ASSERT_EQ (radiusController (save()), 21);

        ASSERT_TRUE (loadFor (c.type, second));
        EXPECT_NEAR (valueOf (ClapIds::radius), 0.6, 1e-6) << "the sound comes from the state in every context";
        EXPECT_EQ (radiusController (save()), c.controllerAfter);
    }
}

} // namespace Tavi::Testing
