/*
 * Plays the host's side of a CLAP plug-in for tests. The constructor fills the host table, loads
 * the module and fetches its factory; create() makes an instance, which process() feeds with audio
 * and pump() drives with timer, descriptor and main-thread callbacks. Calls from the plug-in
 * arrive through plain function pointers, which find their C++ object through host_data or ctx and
 * record the request in its members. Timers and descriptors are served only inside pump(), so they
 * stand still between calls to it.
 */
#include "formats/ClapTestHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>

// Under the leak checker the module stays loaded, so the stacks of anything it leaks keep their
// names (and the name-based suppressions can match them).
#if defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define TAVI_KEEP_MODULES_LOADED 1
    #endif
#endif
#ifndef TAVI_KEEP_MODULES_LOADED
    #define TAVI_KEEP_MODULES_LOADED 0
#endif

namespace Tavi::Testing
{

//==================================================================================================
ClapInputEvents::ClapInputEvents()
{
    // The lambdas capture nothing, as C function pointers require, so ctx is their way back to
    // this object.
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) -> uint32_t
    {
        return (uint32_t) static_cast<const ClapInputEvents*> (l->ctx)->events.size();
    };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& stored = static_cast<const ClapInputEvents*> (l->ctx)->events;
        // A CLAP event starts with its header, so the stored bytes can be handed out as one.
        // Separate byte buffers let records of different sizes share the list. An index past the
        // end gives null.
        return index < stored.size() ? reinterpret_cast<const clap_event_header_t*> (stored[index].data()) : nullptr;
    };
}

void ClapInputEvents::addParamValue (clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id;
    // -1 is CLAP's wildcard for note, port, channel and key, so the value applies to the parameter
    // as a whole and not to one voice.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add (e);
}

// Modulation is an offset on top of the parameter's value, which it leaves unchanged. The cookie
// goes through untouched.
void ClapInputEvents::addParamMod (clap_id id, double amount, uint32_t time, void* cookie)
{
    clap_event_param_mod_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
    e.param_id = id;
    e.cookie = cookie;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.amount = amount;
    add (e);
}

// The status byte carries the channel in its low four bits: 0x91 is a note-on for the second
// channel.
void ClapInputEvents::addMidi (uint8_t status, uint8_t data1, uint8_t data2, uint32_t time)
{
    clap_event_midi_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add (e);
}

void ClapInputEvents::addNote (bool on, int16_t channel, int16_t key, double velocity, uint32_t time)
{
    clap_event_note_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) (on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
    // With no note id, a note-off can be matched to its note-on only by port, channel and key, so
    // both calls must pass the same channel and key.
    e.note_id = -1;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    add (e);
}

//==================================================================================================
ClapOutputEvents::ClapOutputEvents()
{
    received.reserve (maxEvents);
    list.ctx = this;
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header) -> bool
    {
        auto& self = *static_cast<ClapOutputEvents*> (l->ctx);
        // Refusing at the limit keeps push_back inside the reserved storage: the 257th event since
        // the last clear() is dropped and the plug-in sees false.
        if (header == nullptr || self.received.size() >= maxEvents)
            return false;

        // Events that are neither a value nor a gesture keep this invalid id and 0.0, so just
        // their type is recorded.
        Event e { header->type, CLAP_INVALID_ID, 0.0 };
        // The type must be checked before the cast, because the header alone doesn't show which
        // larger record surrounds it.
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* v = reinterpret_cast<const clap_event_param_value_t*> (header);
            e.paramId = v->param_id;
            e.value = v->value;
        }
        else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            e.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
        }
        self.received.push_back (e);
        return true;
    };
}

//==================================================================================================
ClapStereoBlock::ClapStereoBlock (uint32_t numFrames, uint32_t inputChannels)
{
    // Both input channels get silent storage even for mono or no input; only channel_count tells
    // the plug-in how many to use. Resizing a vector later would leave its pointer here stale.
    for (int ch = 0; ch < 2; ++ch)
    {
        input[ch].assign (numFrames, 0.0f);
        output[ch].assign (numFrames, 0.0f);
        inputPointers[ch] = input[ch].data();
        outputPointers[ch] = output[ch].data();
    }
    inputBuffer.data32 = inputPointers;
    // Clamped to the two channels that exist: 0 and 1 stay as they are, 6 becomes 2.
    inputBuffer.channel_count = std::min (inputChannels, 2u);
    outputBuffer.data32 = outputPointers;
    outputBuffer.channel_count = 2;
}

//==================================================================================================
ClapTestHost::ClapTestHost (const std::string& modulePath)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Tavi test host";
    host.vendor = "Tobrel Audio";
    host.url = "https://tobrel.audio";
    host.version = "1.0.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    // Requests are counted one by one, but they share a single flag: three requests before a
    // pump() pass give a count of 3 and one on_main_thread call.
    host.request_callback = [] (const clap_host_t* h)
    {
        ++of (h).callbackRequests;
        of (h).callbackPending = true;
    };

    // RTLD_NOW makes a missing symbol fail here instead of at its first call, and RTLD_LOCAL keeps
    // the module's symbols from resolving those of libraries loaded later.
    handle = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;

    auto* e = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    // entry is set only once init has succeeded. After a failure isLoaded() is false and the
    // destructor skips deinit, though it still has the handle to close.
    if (e == nullptr || ! e->init (modulePath.c_str()))
        return;

    entry = e;
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

// The order matters: the instance's code lives in the module, so the instance goes first, then the
// entry is shut down, and the module is unloaded last.
ClapTestHost::~ClapTestHost()
{
    destroy();
    if (entry != nullptr)
        entry->deinit();
#if ! TAVI_KEEP_MODULES_LOADED
    if (handle != nullptr)
        dlclose (handle);
#endif
}

const clap_plugin_t* ClapTestHost::create (const char* pluginId)
{
    destroy();
    if (factory != nullptr)
        instance = factory->create_plugin (factory, &host, pluginId);
    return instance;
}

void ClapTestHost::destroy()
{
    if (instance != nullptr)
        instance->destroy (instance);
    instance = nullptr;
    // Cleared after the plug-in's own destroy, so that neither an older request nor one made
    // during destruction reaches the next instance.
    callbackPending = false;
}

// Needs an instance from create(), as the pointer is used unchecked. numFrames must not exceed the
// frames the block was built with.
clap_process_status ClapTestHost::process (ClapStereoBlock& block, uint32_t numFrames, const ClapInputEvents* in,
                                           ClapOutputEvents* out, const clap_event_transport_t* transport)
{
    // Stands in for a null event list, so the plug-in has a valid list of size 0 to query.
    static const ClapInputEvents noEvents;

    clap_process_t p {};
    p.steady_time = steadyTime;
    p.frames_count = numFrames;
    p.transport = transport;
    p.audio_inputs = &block.inputBuffer;
    p.audio_outputs = &block.outputBuffer;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = (in != nullptr ? in : &noEvents)->get();
    p.out_events = out != nullptr ? out->get() : nullptr;

    // The block carries the time of its first frame, and the clock moves on afterwards: blocks of
    // 512 frames start at 0, 512 and 1024.
    steadyTime += numFrames;
    return instance->process (instance, &p);
}

void ClapTestHost::pump (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;
    const auto* timerExt = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdExt = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);

    // The test comes last, so a duration of zero still makes one full pass.
    do
    {
        // Sleeps no longer than to the earliest timer or the end of the run, whichever comes
        // first.
        auto wake = end;
        for (const auto& [id, t] : timers)
            wake = std::min (wake, t.due);

        // Rebuilt on each pass because callbacks may add, change or remove descriptors.
        std::vector<pollfd> polled;
        for (const auto& [fd, flags] : fds)
            polled.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) ? POLLOUT : 0)), 0 });

        // A timer 3 ms overdue would give -3, and poll() takes a negative timeout as waiting
        // without limit, so the wait is held at 0 or above.
        const auto waitMs = std::max<int64_t> (0, std::chrono::duration_cast<std::chrono::milliseconds> (wake - Clock::now()).count());
        if (polled.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        else if (poll (polled.data(), (nfds_t) polled.size(), (int) waitMs) > 0 && fdExt != nullptr)
        {
            for (const auto& p : polled)
            {
                // An earlier callback in this loop may have unregistered the descriptor, so it is
                // looked up again before use.
                if (p.revents == 0 || fds.count (p.fd) == 0)
                    continue;
                clap_posix_fd_flags_t flags = 0;
                if (p.revents & POLLIN)
                    flags |= CLAP_POSIX_FD_READ;
                if (p.revents & POLLOUT)
                    flags |= CLAP_POSIX_FD_WRITE;
                // poll() reports these conditions even though they were not asked for.
                if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                    flags |= CLAP_POSIX_FD_ERROR;
                ++fdCallbacks;
                fdExt->on_fd (instance, p.fd, flags);
            }
        }

        const auto now = Clock::now();
        // Ids are collected first because on_timer may register or unregister timers, which would
        // disturb a loop over the map.
        std::vector<clap_id> due;
        for (auto& [id, t] : timers)
            if (t.due <= now)
            {
                due.push_back (id);
                // Counted from now, not from the missed time, so late ticks don't pile up: a 10 ms
                // timer due at 100 but reached at 135 fires once and is next due at 145.
                t.due = now + std::chrono::milliseconds (t.periodMs);
            }
        for (const auto id : due)
            if (timerExt != nullptr && timers.count (id) != 0)
            {
                ++timerCallbacks;
                timerExt->on_timer (instance, id);
            }

        // The flag is cleared before the call, so a request made inside on_main_thread survives
        // for the next pass.
        if (std::exchange (callbackPending, false) && instance != nullptr)
            instance->on_main_thread (instance);
    } while (Clock::now() < end);
}

//==================================================================================================
const void* CLAP_ABI ClapTestHost::getExtension (const clap_host_t*, const char* id)
{
    // The tables are static and hold no host state, so their addresses stay valid and several
    // hosts can share them; of() picks the right object on each call.
    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId) -> bool
        {
            auto& self = of (h);
            *timerId = self.nextTimerId++;
            // A new timer is due at once, not after its first period. A period of 0 is raised to 1
            // ms, since otherwise the timer would be due on every pass and pump() would spin.
            self.timers[*timerId] = { std::max (periodMs, 1u), std::chrono::steady_clock::now() };
            return true;
        },
        [] (const clap_host_t* h, clap_id timerId) -> bool { return of (h).timers.erase (timerId) == 1; },
    };

    static const clap_host_posix_fd_support_t fdSupport {
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) -> bool
        {
            // False for a descriptor that is already registered, whose flags then stay as they
            // were.
            return of (h).fds.emplace (fd, flags).second;
        },
        [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) -> bool
        {
            auto& fds = of (h).fds;
            // Checked first because operator[] would register an unknown descriptor.
            if (fds.count (fd) == 0)
                return false;
            fds[fd] = flags;
            return true;
        },
        [] (const clap_host_t* h, int fd) -> bool { return of (h).fds.erase (fd) == 1; },
    };

    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags) { of (h).paramRescans.push_back (flags); },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) { ++of (h).flushRequests; },
    };

    static const clap_host_state_t state {
        [] (const clap_host_t* h) { ++of (h).dirtyMarks; },
    };

    // A resize is accepted but only recorded; no window changes. Requests to show or hide are
    // refused.
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t width, uint32_t height) -> bool
        {
            of (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host_t*) -> bool { return false; },
        [] (const clap_host_t*) -> bool { return false; },
        [] (const clap_host_t*, bool) {},
    };

    static const clap_host_remote_controls_t remoteControls {
        [] (const clap_host_t* h) { ++of (h).remoteControlChanges; },
        [] (const clap_host_t*, clap_id) {},
    };

    static const clap_host_preset_load_t presetLoad {
        [] (const clap_host_t* h, uint32_t kind, const char* location, const char* key, int32_t, const char* message)
        {
            of (h).presetErrors.push_back ({ kind, location != nullptr ? location : "", key != nullptr ? key : "",
                                             message != nullptr ? message : "" });
        },
        [] (const clap_host_t* h, uint32_t kind, const char* location, const char* key)
        {
            of (h).presetsLoaded.push_back ({ kind, location != nullptr ? location : "", key != nullptr ? key : "", "" });
        },
    };

    // A null id becomes an empty string, as building a std::string from null is undefined. Ids are
    // then compared by content, not by pointer.
    const std::string name (id != nullptr ? id : "");
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &timerSupport;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT)
        return &fdSupport;
    if (name == CLAP_EXT_PARAMS)
        return &params;
    if (name == CLAP_EXT_STATE)
        return &state;
    if (name == CLAP_EXT_GUI)
        return &gui;
    if (name == CLAP_EXT_REMOTE_CONTROLS)
        return &remoteControls;
    if (name == CLAP_EXT_PRESET_LOAD)
        return &presetLoad;
    return nullptr;
}

} // namespace Tavi::Testing
