// A minimal LV2 host on Debian's liblilv: loads a plug-in by URI from LV2_PATH, renders a
// WAV file through it in fixed blocks, and can restore or save the plug-in's state string.
// Usage: tavi-lv2-host URI IN.wav OUT.wav [--block N] [--state-in FILE] [--state-out FILE]
//        [--options int32|int64|none] [--bounded yes|no] [--transport BPM] [--beat B] [--position-as jalv|ardour]
// --options int64 passes the block lengths as 8-byte atom:Int values (as Audacity does), none
// passes no options feature; --bounded no leaves out the bounded-block-length feature;
// --transport sends one time:Position (playing from beat B, 0 by default, at BPM in 4/4) with the
// first block only, as a host does that reports the position only when it jumps. --position-as
// ardour writes it as Ardour 7.3 does on an audio track: the bar and the beat in it, no time:beat,
// and only into the input sequences that take no MIDI.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/time/time.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
    // Gives each URI a small integer for the length of the run. The plug-in, the options, the
    // state store and the forge all reach one instance of it, so a URI means the same number to
    // each of them; entries are never removed, so an id stays valid once handed out.
    struct UridMap
    {
        std::map<std::string, LV2_URID> ids;

        // Static with the table passed as the handle, because LV2 calls it through a plain C
        // function pointer. The first URI gets 1, the next new one 2, and a repeated URI its
        // earlier id.
        static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& ids = static_cast<UridMap*> (handle)->ids;
            const auto it = ids.find (uri);
            if (it != ids.end())
                return it->second;
            // Counting starts at 1 because LV2 reserves 0 to mean no URID; the size is taken
            // before the insertion.
            const auto id = (LV2_URID) ids.size() + 1;
            ids.emplace (uri, id);
            return id;
        }
    };

    // The host's side of the LV2 state callbacks, holding a single string property. The same
    // object feeds a restore through retrieve and collects a save through store; key, stringType
    // and urids must be set before either callback runs.
    struct StateStore
    {
        std::string key;
        std::string value;
        LV2_URID stringType = 0;
        UridMap* urids = nullptr;

        // Keeps only the property whose key and type both match and passes over anything else the
        // plug-in saves, still answering success so that the save goes on.
        static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            auto& self = *static_cast<StateStore*> (h);
            // The size of an atom:String counts its terminator, so strnlen cuts there: "abc"
            // arrives with size 4 and is kept as 3 characters. The bound also holds if no
            // terminator comes.
            if (key == UridMap::map (self.urids, self.key.c_str()) && type == self.stringType)
                self.value.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        }

        // Answers null for any other key, which tells the plug-in that the property is not there.
        // The size reported includes the terminator, so 3 characters are given as 4 bytes.
        static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            auto& self = *static_cast<StateStore*> (h);
            if (key != UridMap::map (self.urids, self.key.c_str()))
                return nullptr;
            *size = self.value.size() + 1;
            *type = self.stringType;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // Points into value itself without a copy, so value must not change while the plug-in
            // is restoring.
            return self.value.c_str();
        }
    };

    // Returns the exit code 1, so that main can report a failure and leave in one statement.
    int fail (const std::string& message)
    {
        std::fprintf (stderr, "tavi-lv2-host: %s\n", message.c_str());
        return 1;
    }

    // A sequence holding one time:Position at frame 0: playing from the beat in 4/4.
    void writePosition (std::vector<uint8_t>& buffer, LV2_URID_Map& map, float bpm, double beat, bool asArdour)
    {
        // Floor rather than truncation keeps the beat within the bar from 0 up to 4, before the
        // start too: beat 6 is bar 1, beat 2 in it, and beat -1 is bar -1, beat 3 in it.
        const auto bar = (int64_t) std::floor (beat / 4.0);
        const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map);
        // The forge writes from the start of the buffer, so it replaces the empty sequence header
        // the caller put there.
        lv2_atom_forge_set_buffer (&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame sequence, object;
        // Unit 0 means that the time stamps of the events count audio frames.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // Each event in a sequence begins with its time stamp, so this has to come before the
        // object.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, id (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, id (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, 0);
        lv2_atom_forge_key (&forge, id (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, id (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, bpm);
        // The bar, tempo and metre are sent in both styles; only the way the beat is told differs.
        // For beat 6 this branch gives barBeat 2 as a float, the other gives beat 6 as a double.
        if (asArdour)
        {
            lv2_atom_forge_key (&forge, id (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, (float) (beat - 4.0 * (double) bar));
        }
        else
        {
            lv2_atom_forge_key (&forge, id (LV2_TIME__beat));
            lv2_atom_forge_double (&forge, beat);
        }
        lv2_atom_forge_key (&forge, id (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, bar);
        lv2_atom_forge_key (&forge, id (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, id (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        // Frames are closed innermost first, the object before the sequence that holds it.
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    // Reads the file byte for byte. An empty file counts as read and gives an empty string; if the
    // file cannot be opened, out is left as it was.
    bool readText (const char* path, std::string& out)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            return false;
        out.assign (std::istreambuf_iterator<char> (in), {});
        return true;
    }
} // namespace

// Works in a fixed order: read the whole input, find and instantiate the plug-in, connect its
// ports, restore the state, render, save the state, and only then write the WAV. A failure before
// the last step therefore leaves OUT.wav untouched.
int main (int argc, char** argv)
{
    if (argc < 4)
        return fail ("usage: tavi-lv2-host URI IN.wav OUT.wav [--block N] [--state-in FILE] [--state-out FILE]");

    const std::string uri = argv[1];
    const char* inPath = argv[2];
    const char* outPath = argv[3];
    int blockSize = 512;
    const char* stateIn = nullptr;
    const char* stateOut = nullptr;
    std::string optionsKind = "int32";
    bool bounded = true;
    float transportBpm = 0.0f;
    double transportBeat = 0.0;
    bool positionAsArdour = false;
    // Options are taken as pairs of a name and a value after the three fixed arguments.
    for (int i = 4; i + 1 < argc; i += 2)
    {
        const std::string opt = argv[i];
        const std::string value = argv[i + 1];
        // atoi gives 0 for text that is no number, and the lower bound turns that into blocks of
        // one frame, so the render loop always moves forward. An option with a fixed set of values
        // fails the whole chain when given another one, and so ends in the error at the bottom.
        if (opt == "--block") blockSize = std::max (1, std::atoi (argv[i + 1]));
        else if (opt == "--state-in") stateIn = argv[i + 1];
        else if (opt == "--state-out") stateOut = argv[i + 1];
        else if (opt == "--options" && (value == "int32" || value == "int64" || value == "none")) optionsKind = value;
        else if (opt == "--bounded" && (value == "yes" || value == "no")) bounded = value == "yes";
        else if (opt == "--transport") transportBpm = (float) std::atof (argv[i + 1]);
        else if (opt == "--beat") transportBeat = std::atof (argv[i + 1]);
        else if (opt == "--position-as" && (value == "jalv" || value == "ardour")) positionAsArdour = value == "ardour";
        else return fail ("unknown option " + opt + " " + value);
    }

    SF_INFO inInfo {};
    SNDFILE* inFile = sf_open (inPath, SFM_READ, &inInfo);
    if (inFile == nullptr)
        return fail (std::string ("cannot read ") + inPath);
    if (inInfo.channels < 1 || inInfo.channels > 2)
        return fail ("input must be mono or stereo");
    // libsndfile's readf counts frames, not samples, so the buffer needs frames times channels
    // floats.
    std::vector<float> interleaved ((size_t) inInfo.frames * (size_t) inInfo.channels);
    sf_readf_float (inFile, interleaved.data(), inInfo.frames);
    sf_close (inFile);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
    // The plug-in description belongs to the world and is not freed on its own; the world must
    // outlive it and the instance.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    if (plugin == nullptr)
        return fail ("plug-in " + uri + " not found in LV2_PATH");

    UridMap urids;
    LV2_URID_Map mapData { &urids, UridMap::map };
    // The options carry pointers to these values, not the values themselves, so both widths are
    // kept as locals of main that outlive the instance.
    const int32_t minBlock = 0;
    const int32_t maxBlock = blockSize;
    const int64_t minBlock64 = 0;
    const int64_t maxBlock64 = blockSize;
    const bool wide = optionsKind == "int64";
    // Both widths are announced as atom:Int; the size, 4 or 8 bytes, is the only thing that tells
    // the plug-in which one it has to read.
    const uint32_t intSize = wide ? sizeof (int64_t) : sizeof (int32_t);
    const void* minValue = wide ? (const void*) &minBlock64 : (const void*) &minBlock;
    const void* maxValue = wide ? (const void*) &maxBlock64 : (const void*) &maxBlock;
    const float sampleRate = (float) inInfo.samplerate;
    const LV2_URID atomInt = UridMap::map (&urids, LV2_ATOM__Int);
    const LV2_URID atomFloat = UridMap::map (&urids, LV2_ATOM__Float);
    // The entry with key 0 and a null value ends the array, as LV2 options carry no count.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, LV2_BUF_SIZE__minBlockLength), intSize, atomInt, minValue },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, LV2_BUF_SIZE__maxBlockLength), intSize, atomInt, maxValue },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, LV2_BUF_SIZE__nominalBlockLength), intSize, atomInt, maxValue },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&urids, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &mapData };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features { &mapFeature };
    if (optionsKind != "none")
        features.push_back (&optionsFeature);
    if (bounded)
        features.push_back (&boundedFeature);
    // LV2 finds the end of the feature list by this null, so it has to be pushed last. The same
    // list goes to instantiation, restore and save.
    features.push_back (nullptr);

    LilvInstance* instance = lilv_plugin_instantiate (plugin, inInfo.samplerate, features.data());
    if (instance == nullptr)
        return fail ("instantiation failed");

    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once for all ports, since the instance keeps the address of its element for each
    // control port; growing it later would leave those pointers dangling.
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint32_t> audioInPorts, audioOutPorts;
    constexpr size_t atomCapacity = 65536;
    std::vector<std::vector<uint8_t>> atomBuffers;
    struct AtomPort { uint32_t index; bool isInput; bool takesMidi; };
    std::vector<AtomPort> atomPorts;
    LilvNode* midiEvent = lilv_new_uri (world, LV2_MIDI__MidiEvent);
    const LV2_URID sequenceType = UridMap::map (&urids, LV2_ATOM__Sequence);
    const LV2_URID chunkType = UridMap::map (&urids, LV2_ATOM__Chunk);

    // Control ports are connected here, while audio and atom ports are only collected and get
    // their buffers after the loop. A port of none of the three kinds is connected to null.
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
            (isInput ? audioInPorts : audioOutPorts).push_back (i);
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // Grows in step with atomPorts, so the same index finds a port and its buffer.
            atomBuffers.emplace_back (atomCapacity, 0);
            atomPorts.push_back ({ i, isInput, lilv_port_supports_event (plugin, port, midiEvent) });
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            // A control without a stated default starts at 0. Nothing here changes an input
            // control afterwards, so the render runs on the defaults and whatever state is
            // restored.
            controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else
            lilv_instance_connect_port (instance, i, nullptr);
    }
    if (audioInPorts.size() != 2 || audioOutPorts.size() != 2)
        return fail ("expected a stereo effect");

    audioIn.assign (2, std::vector<float> ((size_t) blockSize));
    audioOut.assign (2, std::vector<float> ((size_t) blockSize));
    for (size_t c = 0; c < 2; ++c)
    {
        lilv_instance_connect_port (instance, audioInPorts[c], audioIn[c].data());
        lilv_instance_connect_port (instance, audioOutPorts[c], audioOut[c].data());
    }
    for (size_t a = 0; a < atomPorts.size(); ++a)
        lilv_instance_connect_port (instance, atomPorts[a].index, atomBuffers[a].data());

    // Null when the plug-in has no state extension, which matters only if a state option was
    // given.
    auto* stateInterface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    StateStore state { uri + ":StateString", {}, UridMap::map (&urids, LV2_ATOM__String), &urids };

    // Restored before activation and the first run, so that the first block is already rendered
    // with this state.
    if (stateIn != nullptr)
    {
        if (stateInterface == nullptr || ! readText (stateIn, state.value))
            return fail (std::string ("cannot restore state from ") + stateIn);
        if (stateInterface->restore (lilv_instance_get_handle (instance), StateStore::retrieve, &state, 0, features.data()) != LV2_STATE_SUCCESS)
            return fail ("state restore refused");
    }

    lilv_instance_activate (instance);

    const auto frames = (size_t) inInfo.frames;
    const auto inChannels = (size_t) inInfo.channels;
    // Always stereo and as long as the input: output frame k is what the plug-in gave while it
    // read frame k, with no latency taken off.
    std::vector<float> output (frames * 2);
    for (size_t start = 0; start < frames; start += (size_t) blockSize)
    {
        // The last block may be shorter: 1200 frames in blocks of 512 run as 512, 512 and 176. No
        // run exceeds the maximum announced in the options.
        const size_t n = std::min ((size_t) blockSize, frames - start);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < 2; ++c)
                audioIn[c][i] = interleaved[(start + i) * inChannels + std::min (c, inChannels - 1)];

        // The headers are set anew before each run, since the buffers are reused and the position
        // or the plug-in's own output may still be in them.
        for (size_t a = 0; a < atomPorts.size(); ++a)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[a].data());
            if (atomPorts[a].isInput)
            {
                // Only the body's fixed part counts here, which makes the sequence empty: events
                // left from an earlier block lie beyond its size and are not read.
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->atom.type = sequenceType;
                seq->body.unit = 0;
                seq->body.pad = 0;
                if (start == 0 && transportBpm > 0.0f && ! (positionAsArdour && atomPorts[a].takesMidi))
                    writePosition (atomBuffers[a], mapData, transportBpm, transportBeat, positionAsArdour);
            }
            else
            {
                // For an output the size tells the plug-in how much room it has after the atom
                // header, 65536 - 8 = 65528 bytes, and the chunk type marks the buffer as not yet
                // holding a sequence.
                seq->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
                seq->atom.type = chunkType;
            }
        }

        lilv_instance_run (instance, (uint32_t) n);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < 2; ++c)
                output[(start + i) * 2 + c] = audioOut[c][i];
    }

    lilv_instance_deactivate (instance);

    if (stateOut != nullptr)
    {
        // The null test comes first so that save is not reached through a missing interface.
        // Saving happens after the last block and before the instance is freed, so it takes the
        // state the render ended with.
        if (stateInterface == nullptr
            || stateInterface->save (lilv_instance_get_handle (instance), StateStore::store, &state, 0, features.data()) != LV2_STATE_SUCCESS)
            return fail ("state save failed");
        std::ofstream out (stateOut, std::ios::binary);
        out << state.value;
        if (! out)
            return fail (std::string ("cannot write ") + stateOut);
    }

    // The instance goes first and the world last, since the instance and the nodes were made from
    // that world.
    lilv_instance_free (instance);
    for (auto* node : { uriNode, audioClass, controlClass, atomClass, inputClass, midiEvent })
        lilv_node_free (node);
    lilv_world_free (world);

    SF_INFO outInfo {};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = 2;
    // Float samples keep levels above full scale and avoid rounding to integers, so the file holds
    // what the plug-in put out.
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* outFile = sf_open (outPath, SFM_WRITE, &outInfo);
    if (outFile == nullptr)
        return fail (std::string ("cannot write ") + outPath);
    sf_writef_float (outFile, output.data(), (sf_count_t) frames);
    sf_close (outFile);
    return 0;
}
