// Arbitrary bytes as parameter events from a CLAP host to the built Tavi.clap: values and
// modulation of any bit pattern (NaN, infinities, out of range) for known and unknown ids,
// gestures, MIDI and notes, at any time inside or past the block and in any order, through
// process and through params.flush; and every value and text through the conversions. Every
// block renders finite audio and every value the plug-in reports is finite and inside its range.
//
// Layout: records of 12 bytes: kind (modulo 6: value, modulation, gesture begin, gesture end,
// MIDI, note), the parameter (modulo count + 1; the last: an id made of the value's bytes), the
// value's 64-bit float pattern, the event's time, and flags: bit 0 sends the events gathered
// so far (through flush when bit 1 is set, else in a block).

#include "FuzzSupport.h"
#include "formats/ClapTestHost.h"

#include <cstring>

using namespace Tavi;

namespace
{
    constexpr uint32_t blockSize = 64;

    Testing::ClapTestHost* host = nullptr;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    std::vector<clap_param_info_t> infos;
    std::unique_ptr<Testing::ClapStereoBlock> block;
    std::vector<double> defaults;

    void checkValues()
    {
        for (const auto& info : infos)
        {
            double value = 0.0;
            Fuzzing::check (params->get_value (plugin, info.id, &value), "get_value of a listed id");
            if (! (std::isfinite (value) && value >= info.min_value && value <= info.max_value))
                Fuzzing::fail ("reported parameter value", juce::String (info.name) + " = " + juce::String (value));
        }
    }

    void send (Testing::ClapInputEvents& events, bool throughFlush)
    {
        if (throughFlush)
            params->flush (plugin, events.get(), nullptr);
        else
        {
            for (uint32_t i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block->input[ch][i] = 0.5f * std::sin (0.05f * (float) i + (float) ch);
            Testing::ClapOutputEvents out;
            host->process (*block, blockSize, &events, &out);
            for (int ch = 0; ch < 2; ++ch)
                Fuzzing::checkFinite (block->output[ch].data(), (int) blockSize, "rendered sample");
        }
        events.clear();
        checkValues();
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 12 * 2048);
    Fuzzing::initialise();
    host = new Testing::ClapTestHost (TAVI_CLAP_PATH);
    Fuzzing::check (host->isLoaded(), "set-up", "cannot load " TAVI_CLAP_PATH);
    plugin = host->create ("audio.tobrel.tavi");
    Fuzzing::check (plugin != nullptr && plugin->init (plugin), "set-up", "cannot create the plug-in");
    params = host->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    Fuzzing::check (params != nullptr, "set-up", "no params extension");
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        Fuzzing::check (params->get_info (plugin, i, &info), "set-up", "get_info");
        infos.push_back (info);
        defaults.push_back (info.default_value);
    }
    Fuzzing::check (plugin->activate (plugin, 48000.0, 1, blockSize) && plugin->start_processing (plugin), "set-up", "activate");
    block = std::make_unique<Testing::ClapStereoBlock> (blockSize, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Every input starts from the defaults.
    Testing::ClapInputEvents events;
    for (size_t i = 0; i < infos.size(); ++i)
        events.addParamValue (infos[i].id, defaults[i]);
    send (events, true);

    for (std::size_t pos = 0; pos + 12 <= size; pos += 12)
    {
        const auto* r = data + pos;
        double value;
        std::memcpy (&value, r + 2, sizeof (value));
        clap_id id;
        std::memcpy (&id, r + 2, sizeof (id));
        const auto index = r[1] % (infos.size() + 1);
        if (index < infos.size())
            id = infos[index].id;
        const uint32_t time = r[10];

        switch (r[0] % 6)
        {
            case 0: events.addParamValue (id, value, time); break;
            case 1:
            {
                clap_event_param_mod_t e {};
                e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
                e.param_id = id;
                e.note_id = -1;
                e.port_index = e.channel = e.key = -1;
                e.amount = value;
                events.add (e);
                break;
            }
            case 2:
            case 3:
            {
                clap_event_param_gesture_t e {};
                e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID,
                             (uint16_t) (r[0] % 6 == 2 ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END), 0 };
                e.param_id = id;
                events.add (e);
                break;
            }
            case 4: events.addMidi (r[2], r[3], r[4], time); break;
            default: events.addNote ((r[3] & 1) != 0, (int16_t) (r[4] % 20 - 2), (int16_t) (r[5] - 2), value, time); break;
        }

        char text[64] {};
        params->value_to_text (plugin, id, value, text, (uint32_t) (r[11] % sizeof (text)));
        char typed[9] {};
        std::memcpy (typed, r + 2, 8);
        double parsed = 0.0;
        if (params->text_to_value (plugin, id, typed, &parsed))
            Fuzzing::check (std::isfinite (parsed), "text_to_value gives a finite value", typed);

        if ((r[11] & 1) != 0)
            send (events, (r[11] & 2) != 0);
    }
    send (events, false);
    return 0;
}
