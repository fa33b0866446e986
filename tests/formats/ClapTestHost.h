#pragma once

#include "formats/clap/ClapExtensions.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tavi::Testing
{

// Events handed to the plug-in: copies of CLAP event records, in time order as added.
class ClapInputEvents
{
public:
    ClapInputEvents();
    ClapInputEvents (const ClapInputEvents&) = delete; // the list points at its own object
    ClapInputEvents& operator= (const ClapInputEvents&) = delete;

    template <typename Event>
    void add (const Event& event)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (&event);
        events.emplace_back (bytes, bytes + sizeof (Event));
    }

    void addParamValue (clap_id id, double value, uint32_t time = 0);
    void addParamMod (clap_id id, double amount, uint32_t time = 0, void* cookie = nullptr);
    void addMidi (uint8_t status, uint8_t data1, uint8_t data2, uint32_t time = 0);
    void addNote (bool on, int16_t channel, int16_t key, double velocity, uint32_t time = 0);
    void clear() { events.clear(); }

    const clap_input_events_t* get() const { return &list; }

private:
    std::vector<std::vector<uint8_t>> events;
    clap_input_events_t list {};
};

// Events the plug-in sends back. Storage is reserved up front so pushing never allocates.
class ClapOutputEvents
{
public:
    static constexpr size_t maxEvents = 256;

    ClapOutputEvents();

    struct Event
    {
        uint16_t type;
        clap_id paramId;
        double value;
    };

    const clap_output_events_t* get() const { return &list; }
    const std::vector<Event>& events() const { return received; }
    void clear() { received.clear(); }

private:
    std::vector<Event> received;
    clap_output_events_t list {};
};

// Two channels of audio in and out, sized once.
struct ClapStereoBlock
{
    ClapStereoBlock (uint32_t numFrames, uint32_t inputChannels);

    std::vector<float> input[2];
    std::vector<float> output[2];
    float* inputPointers[2] {};
    float* outputPointers[2] {};
    clap_audio_buffer_t inputBuffer {};
    clap_audio_buffer_t outputBuffer {};
};

// A CLAP host for tests: loads a module with dlopen, creates its plug-in and plays the host's
// part of the bargain: host extensions, timers, file descriptors and main-thread callbacks, all
// run by pump() on the calling (main) thread.
class ClapTestHost
{
public:
    explicit ClapTestHost (const std::string& modulePath);
    ~ClapTestHost();

    bool isLoaded() const { return entry != nullptr; }
    void* moduleHandle() const { return handle; }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

    // Creates (without init) the plug-in with this id; any previous one is destroyed first.
    const clap_plugin_t* create (const char* pluginId);
    void destroy();
    const clap_plugin_t* plugin() const { return instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return instance != nullptr ? static_cast<const Extension*> (instance->get_extension (instance, id)) : nullptr;
    }

    clap_process_status process (ClapStereoBlock& block, uint32_t numFrames, const ClapInputEvents* in,
                                 ClapOutputEvents* out, const clap_event_transport_t* transport = nullptr);

    // Runs the host's main loop for the given time: descriptor callbacks as they become ready,
    // due timers, requested main-thread callbacks.
    void pump (std::chrono::milliseconds duration);

    // What the plug-in asked of the host.
    struct Timer
    {
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };
    std::map<clap_id, Timer> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    std::vector<clap_param_rescan_flags> paramRescans;
    int flushRequests = 0;
    int callbackRequests = 0;
    int dirtyMarks = 0;
    int timerCallbacks = 0;
    int fdCallbacks = 0;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    int remoteControlChanges = 0;

    // What the plug-in reported of a preset load: the location kind, location and load key
    // ("" for null), and for an error its message.
    struct PresetReport
    {
        uint32_t kind;
        std::string location;
        std::string loadKey;
        std::string message;
    };
    std::vector<PresetReport> presetsLoaded;
    std::vector<PresetReport> presetErrors;

private:
    static ClapTestHost& of (const clap_host_t* h) { return *static_cast<ClapTestHost*> (h->host_data); }
    static const void* CLAP_ABI getExtension (const clap_host_t*, const char* id);

    void* handle = nullptr;
    clap_host_t host {};
    const clap_plugin_t* instance = nullptr;
    bool callbackPending = false;
    clap_id nextTimerId = 1;
    int64_t steadyTime = 0;
};

} // namespace Tavi::Testing
