#include "formats/ClapPluginFixture.h"
#include "plugin/TaviAudioProcessor.h"
#include "plugin/UntrustedXml.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tavi::Testing
{

namespace
{
    // A host stream over a byte vector, moving at most `step` bytes per call; -1 makes it fail.
    struct Stream
    {
        std::vector<char> bytes;
        size_t position = 0;
        int64_t step = 1 << 20;

        clap_ostream_t output()
        {
            return { this, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                     {
                         auto& self = *static_cast<Stream*> (s->ctx);
                         if (self.step < 0)
                             return -1;
                         const auto n = std::min<uint64_t> (size, (uint64_t) self.step);
                         self.bytes.insert (self.bytes.end(), (const char*) data, (const char*) data + n);
                         return (int64_t) n;
                     } };
        }

        clap_istream_t input()
        {
            return { this, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                     {
                         auto& self = *static_cast<Stream*> (s->ctx);
                         if (self.step < 0)
                             return -1;
                         const auto n = std::min<uint64_t> ({ size, (uint64_t) self.step, self.bytes.size() - self.position });
                         if (n > 0)
                             std::memcpy (data, self.bytes.data() + self.position, n);
                         self.position += n;
                         return (int64_t) n;
                     } };
        }
    };
    // A state of the processor's own with a root attribute that takes it past the cap.
    std::vector<char> stateAboveTheCap()
    {
        TaviAudioProcessor processor;
        auto tree = processor.copyParameterState();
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

    std::vector<char> save (int64_t step = 1 << 20)
    {
        Stream s;
        s.step = step;
        const auto out = s.output();
        EXPECT_TRUE (state->save (plugin, &out));
        return s.bytes;
    }

    bool load (std::vector<char> bytes, int64_t step = 1 << 20)
    {
        Stream s { std::move (bytes), 0, step };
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
    ASSERT_GT (bytes.size(), 8u);
    EXPECT_EQ (std::string (bytes.data(), 4), "VC2!");

    // The same bytes restore an in-process processor: one state for every format.
    TaviAudioProcessor processor;
    processor.setStateInformation (bytes.data(), (int) bytes.size());
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("radius")->load(), 0.4f, 1e-6f);
    EXPECT_EQ (processor.makeEngineSettings().mode, 3);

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
    EXPECT_EQ (bytes, save());

    setFromHost (ClapIds::freeHz, 1.0);
    setFromHost (ClapIds::bypass, 0);
    ASSERT_TRUE (load (bytes));
    EXPECT_NEAR (valueOf (ClapIds::freeHz), 3.3, 1e-5);
    EXPECT_NEAR (valueOf (ClapIds::bypass), 1.0, 1e-6);
}

TEST_F (ClapState, BrokenStreamsAndBytesChangeNothing)
{
    setFromHost (ClapIds::radius, 0.55);

    Stream failing;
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
        EXPECT_NEAR (valueOf (ClapIds::radius), 0.55, 1e-6);
    }
}

} // namespace Tavi::Testing
