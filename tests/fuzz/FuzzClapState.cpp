// Arbitrary bytes as a state handed to the built Tavi.clap's state.load, through a host stream
// that returns short reads of a size the bytes choose (and may fail part way). Whatever the
// bytes, load returns, the plug-in renders finite audio, and the state it saves is its own
// document, which restores another instance to the very same state.
//
// Layout: byte 0: bits 0..6 the largest read in 32-byte steps (0: no limit); bit 7 makes the
// stream fail once half the bytes are read. The rest is the state.

#include "FuzzSupport.h"
#include "formats/ClapTestHost.h"

#include <cstring>

using namespace Tavi;

namespace
{
    constexpr uint32_t blockSize = 128;

    struct Stream
    {
        std::vector<char> bytes;
        size_t position = 0;
        uint64_t maxRead = 0;
        size_t failAt = SIZE_MAX;

        clap_istream_t input()
        {
            return { this, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                     {
                         auto& self = *static_cast<Stream*> (s->ctx);
                         if (self.position >= self.failAt)
                             return -1;
                         const auto n = std::min<uint64_t> ({ size, self.maxRead, self.bytes.size() - self.position });
                         if (n > 0)
                             std::memcpy (data, self.bytes.data() + self.position, n);
                         self.position += n;
                         return (int64_t) n;
                     } };
        }

        clap_ostream_t output()
        {
            return { this, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                     {
                         auto& self = *static_cast<Stream*> (s->ctx);
                         const auto n = std::min<uint64_t> (size, 1000);
                         self.bytes.insert (self.bytes.end(), (const char*) data, (const char*) data + n);
                         return (int64_t) n;
                     } };
        }
    };

    struct Plugin
    {
        Testing::ClapTestHost host { TAVI_CLAP_PATH };
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_state_t* state = nullptr;
        Testing::ClapStereoBlock block { blockSize, 2 };

        void create()
        {
            Fuzzing::check (host.isLoaded(), "set-up", "cannot load " TAVI_CLAP_PATH);
            plugin = host.create ("audio.tobrel.tavi");
            Fuzzing::check (plugin != nullptr && plugin->init (plugin), "set-up", "cannot create the plug-in");
            state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
            Fuzzing::check (state != nullptr, "set-up", "no state extension");
            Fuzzing::check (plugin->activate (plugin, 48000.0, 1, blockSize) && plugin->start_processing (plugin), "set-up", "activate");
        }

        void render()
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                for (uint32_t i = 0; i < blockSize; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        block.input[ch][i] = 0.5f * std::sin (0.05f * (float) (pass * (int) blockSize + (int) i));
                host.process (block, blockSize, nullptr, nullptr);
                for (int ch = 0; ch < 2; ++ch)
                    Fuzzing::checkFinite (block.output[ch].data(), (int) blockSize, "rendered sample");
            }
        }

        std::vector<char> save()
        {
            Stream out;
            const auto stream = out.output();
            Fuzzing::check (state->save (plugin, &stream), "save");
            return out.bytes;
        }

        bool load (Stream& in)
        {
            const auto stream = in.input();
            return state->load (plugin, &stream);
        }
    };

    // Made once and never destroyed: JUCE's statics are gone by the time exit handlers run.
    Plugin* first = nullptr;
    Plugin* second = nullptr;
    TaviAudioProcessor* reference = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 4600000);
    Fuzzing::initialise();
    first = new Plugin();
    second = new Plugin();
    first->create();
    second->create();
    reference = new TaviAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Stream in;
    in.bytes.assign (data + 1, data + size);
    in.maxRead = (data[0] & 0x7f) == 0 ? UINT64_MAX : (uint64_t) (data[0] & 0x7f) * 32;
    if ((data[0] & 0x80) != 0)
        in.failAt = in.bytes.size() / 2;
    first->load (in);

    first->render();
    const auto saved = first->save();
    Fuzzing::checkSavedDocument (*reference, saved.data(), saved.size());

    Stream again;
    again.bytes = saved;
    again.maxRead = 7;
    Fuzzing::check (second->load (again), "a saved state loads");
    if (second->save() != saved)
        Fuzzing::fail ("a saved state restores to the same state");
    return 0;
}
