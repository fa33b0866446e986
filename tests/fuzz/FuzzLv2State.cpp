// Arbitrary bytes as the state a host keeps for the built Tavi.lv2, handed to its state
// interface's restore the way a host does, by a minimal host of our own on dlopen (liblilv is
// left out: JUCE carries a copy of its symbols). Whatever the bytes, restore returns, the
// plug-in renders finite audio, and the state it saves is its own document, which restores
// another instance to the very same state.
//
// Layout: byte 0 picks what the host hands over (modulo 4): 0 the bytes as the state text,
// 1 the bytes as a binary state in the plug-in's base64 form, 2 the first four bytes as a
// program number, 3 the text under the wrong type. Bit 7 of byte 0 drops the text's
// terminating zero.

#include "FuzzSupport.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Tavi;

namespace
{
    constexpr uint32_t blockSize = 128;
    constexpr double sampleRate = 48000.0;

    std::map<std::string, LV2_URID> urids;
    LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
    {
        return urids.emplace (uri, (LV2_URID) urids.size() + 1).first->second;
    }
    LV2_URID_Map uridMap { nullptr, mapUri };

    // One instance with its ports connected: audio 0..3, atom in and out 4 and 5, latency,
    // free-wheeling and enabled 6..8 (the framework wrapper's fixed order).
    struct Instance
    {
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        const LV2_State_Interface* state = nullptr;
        std::array<std::vector<float>, 4> audio;
        std::array<std::vector<uint8_t>, 2> atoms;
        std::array<float, 3> controls { 0.0f, 0.0f, 1.0f };

        void run()
        {
            for (size_t i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    audio[(size_t) ch][i] = 0.5f * std::sin (0.05f * (float) i + (float) ch);
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atoms[0].data());
            in->atom.size = sizeof (LV2_Atom_Sequence_Body);
            in->atom.type = mapUri (nullptr, LV2_ATOM__Sequence);
            in->body = {};
            auto* out = reinterpret_cast<LV2_Atom*> (atoms[1].data());
            out->size = (uint32_t) (atoms[1].size() - sizeof (LV2_Atom));
            out->type = mapUri (nullptr, LV2_ATOM__Chunk);
            descriptor->run (handle, blockSize);
            for (size_t ch = 2; ch < 4; ++ch)
                Fuzzing::checkFinite (audio[ch].data(), (int) blockSize, "rendered sample");
        }
    };

    const int32_t minBlock = 1, maxBlock = (int32_t) blockSize;
    const float rateOption = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    Instance first, second;
    TaviAudioProcessor* reference = nullptr; // never destroyed, as the instances

    void instantiate (const LV2_Descriptor* descriptor, const char* bundle, Instance& in)
    {
        in.descriptor = descriptor;
        in.handle = descriptor->instantiate (descriptor, sampleRate, bundle, features);
        Fuzzing::check (in.handle != nullptr, "set-up", "instantiate failed");
        in.state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        Fuzzing::check (in.state != nullptr, "set-up", "no state interface");
        for (uint32_t port = 0; port < 4; ++port)
        {
            in.audio[port].assign (blockSize, 0.0f);
            descriptor->connect_port (in.handle, port, in.audio[port].data());
        }
        for (uint32_t a = 0; a < 2; ++a)
        {
            in.atoms[a].assign (65536, 0);
            descriptor->connect_port (in.handle, 4 + a, in.atoms[a].data());
        }
        for (uint32_t c = 0; c < 3; ++c)
            descriptor->connect_port (in.handle, 6 + c, &in.controls[c]);
        descriptor->activate (in.handle);
    }

    // What the host hands over on restore.
    struct Retrieved
    {
        std::string stateKey;
        std::string programKey;
        const void* value = nullptr;
        size_t size = 0;
        LV2_URID type = 0;
        bool asProgram = false;

        static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& self = *static_cast<Retrieved*> (h);
            if (key != mapUri (nullptr, (self.asProgram ? self.programKey : self.stateKey).c_str()))
                return nullptr;
            *size = self.size;
            *type = self.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return self.value;
        }
    };

    // What the plug-in stores on save.
    struct Stored
    {
        std::string key;
        std::string text;
        int calls = 0;

        static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            auto& self = *static_cast<Stored*> (h);
            ++self.calls;
            Fuzzing::check (key == mapUri (nullptr, self.key.c_str()) && type == mapUri (nullptr, LV2_ATOM__String),
                            "the state is stored as text under its key");
            self.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        }
    };

    std::string stateKey, programKey;

    std::string save (Instance& in)
    {
        Stored stored { stateKey, {}, 0 };
        Fuzzing::check (in.state->save (in.handle, Stored::store, &stored, 0, features) == LV2_STATE_SUCCESS, "save");
        Fuzzing::check (stored.calls == 1, "save stores once");
        return stored.text;
    }

    void restore (Instance& in, const void* value, size_t size, LV2_URID type, bool asProgram)
    {
        Retrieved retrieved { stateKey, programKey, value, size, type, asProgram };
        in.state->restore (in.handle, Retrieved::retrieve, &retrieved, 0, features);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    // The largest state is 4 MB, its text a third longer.
    Fuzzing::setDefaultMaxLength (argc, argv, 6200000);
    Fuzzing::initialise();

    const auto bundle = juce::String (TAVI_LV2_PATH) + "/";
    void* module = dlopen ((bundle + "libTavi.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    Fuzzing::check (module != nullptr, "set-up", dlerror());
    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
    Fuzzing::check (entry != nullptr && entry (0) != nullptr, "set-up", "no descriptor");

    const auto uri = std::string (entry (0)->URI);
    stateKey = uri + ":StateString";
    programKey = uri + ":Program";
    options = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), mapUri (nullptr, LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), mapUri (nullptr, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), mapUri (nullptr, LV2_ATOM__Float), &rateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    optionsFeature.data = options.data();

    instantiate (entry (0), bundle.toRawUTF8(), first);
    instantiate (entry (0), bundle.toRawUTF8(), second);
    reference = new TaviAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (std::size_t) std::numeric_limits<int>::max())
        return 0;
    const auto mode = data[0] % 4;
    const bool withZero = (data[0] & 0x80) == 0;

    std::string text;
    if (mode == 1)
        text = juce::MemoryBlock (data + 1, size - 1).toBase64Encoding().toStdString();
    else
        text.assign (reinterpret_cast<const char*> (data + 1), size - 1);

    const auto stringType = mapUri (nullptr, LV2_ATOM__String);
    if (mode == 2)
    {
        int32_t program = 0;
        std::memcpy (&program, data + 1, std::min<size_t> (sizeof (program), size - 1));
        restore (first, &program, sizeof (program), mapUri (nullptr, LV2_ATOM__Int), true);
    }
    else
    {
        restore (first, text.c_str(), text.size() + (withZero ? 1 : 0), mode == 3 ? mapUri (nullptr, LV2_ATOM__Int) : stringType, false);
    }

    first.run();
    const auto saved = save (first);
    juce::MemoryBlock own;
    Fuzzing::check (own.fromBase64Encoding (saved), "the saved text is base64");
    Fuzzing::checkSavedDocument (*reference, own.getData(), own.getSize());

    restore (second, saved.c_str(), saved.size() + 1, stringType, false);
    if (save (second) != saved)
        Fuzzing::fail ("a saved state restores to the same state");
    return 0;
}
