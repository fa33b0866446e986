/*
 * Connects the C callbacks of the CLAP ABI to a C++ object. Callbacks that need an instance
 * recover it from plugin_data, test the pointers that are about to become references, and forward
 * to the method that does the work. fillPluginCallbacks writes the core entries into the struct
 * the host holds; the host then reaches the extension tables through get_extension, which searches
 * one static list by id. The tables are constants without instance state, so one copy serves all
 * plugins. Calls on an open editor take a further hop, through editorOf.
 */
#include "formats/clap/ClapCallbacks.h"
#include "formats/clap/ClapPlugin.h"

#include <clap/ext/latency.h>
#include <clap/ext/timer-support.h>

#include <cstring>

namespace Tavi::Clap
{

namespace
{
    // The cast from void* is unchecked, so plugin_data must hold exactly a ClapPlugin*, not a
    // pointer to a base or a wrapper. A null plugin and a null plugin_data both come out as null,
    // which lets each caller make do with a single test.
    ClapPlugin* self (const clap_plugin_t* plugin) noexcept
    {
        return plugin != nullptr ? static_cast<ClapPlugin*> (plugin->plugin_data) : nullptr;
    }

    // clap_plugin -------------------------------------------------------------------------------
    bool CLAP_ABI init (const clap_plugin_t* p)
    {
        auto* s = self (p);
        // The null test has to stay on the left: && then skips the call, and the host sees an
        // ordinary failure. The other callbacks returning bool follow the same pattern.
        return s != nullptr && s->init();
    }

    // The host ends the instance's life here. Deleting null does nothing, so no test is needed;
    // afterwards plugin_data dangles and no other callback may be made with this plugin.
    void CLAP_ABI destroy (const clap_plugin_t* p) { delete self (p); }

    bool CLAP_ABI activate (const clap_plugin_t* p, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
    {
        auto* s = self (p);
        // The rate and the frame limits go through unchanged; false tells the host that the plugin
        // did not become active.
        return s != nullptr && s->activate (sampleRate, minFrames, maxFrames);
    }

    void CLAP_ABI deactivate (const clap_plugin_t* p)
    {
        // A void callback cannot report failure, so a missing instance is silently ignored.
        if (auto* s = self (p))
            s->deactivate();
    }

    bool CLAP_ABI startProcessing (const clap_plugin_t* p)
    {
        auto* s = self (p);
        return s != nullptr && s->startProcessing();
    }

    void CLAP_ABI stopProcessing (const clap_plugin_t* p)
    {
        if (auto* s = self (p))
            s->stopProcessing();
    }

    void CLAP_ABI reset (const clap_plugin_t* p)
    {
        if (auto* s = self (p))
            s->reset();
    }

    clap_process_status CLAP_ABI process (const clap_plugin_t* p, const clap_process_t* process)
    {
        auto* s = self (p);
        // && binds tighter than ?:, so both pointers are tested before *process is formed. The
        // error status tells the host not to use the output.
        return s != nullptr && process != nullptr ? s->process (*process) : CLAP_PROCESS_ERROR;
    }

    // The plugin argument is ignored because the answer is the same for every instance. The
    // returned table has static storage, so the host may keep the pointer while the library is
    // loaded.
    const void* CLAP_ABI getExtension (const clap_plugin_t*, const char* id) { return findExtension (id); }

    void CLAP_ABI onMainThread (const clap_plugin_t* p)
    {
        // The host calls this after the plugin has asked for it with request_callback, which is
        // how work moves from another thread to the main one.
        if (auto* s = self (p))
            s->onMainThread();
    }

    // audio-ports, audio-ports-config ----------------------------------------------------------
    uint32_t CLAP_ABI audioPortCount (const clap_plugin_t* p, bool isInput)
    {
        auto* s = self (p);
        // Zero for a missing instance gives the host no valid index to ask about.
        return s != nullptr ? s->audioPortCount (isInput) : 0;
    }

    bool CLAP_ABI audioPortGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        auto* s = self (p);
        // info is tested here because it becomes a reference, which can't be null. The index is
        // forwarded as it came, so its range is a matter for audioPortInfo.
        return s != nullptr && info != nullptr && s->audioPortInfo (index, isInput, *info);
    }

    // Extension tables are filled by position, so the functions must stand in the order in which
    // CLAP declares the members.
    const clap_plugin_audio_ports_t audioPorts { audioPortCount, audioPortGet };

    uint32_t CLAP_ABI configCount (const clap_plugin_t* p)
    {
        auto* s = self (p);
        return s != nullptr ? s->audioPortsConfigCount() : 0;
    }

    bool CLAP_ABI configGet (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
    {
        auto* s = self (p);
        return s != nullptr && config != nullptr && s->audioPortsConfig (index, *config);
    }

    bool CLAP_ABI configSelect (const clap_plugin_t* p, clap_id id)
    {
        auto* s = self (p);
        // Selection goes by the configuration's id, whereas configGet goes by its index; the two
        // numbers need not agree.
        return s != nullptr && s->selectAudioPortsConfig (id);
    }

    const clap_plugin_audio_ports_config_t audioPortsConfig { configCount, configGet, configSelect };

    // note-ports --------------------------------------------------------------------------------
    uint32_t CLAP_ABI notePortCount (const clap_plugin_t* p, bool isInput)
    {
        auto* s = self (p);
        return s != nullptr ? s->notePortCount (isInput) : 0;
    }

    bool CLAP_ABI notePortGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
    {
        auto* s = self (p);
        return s != nullptr && info != nullptr && s->notePortInfo (index, isInput, *info);
    }

    const clap_plugin_note_ports_t notePorts { notePortCount, notePortGet };

    // params ------------------------------------------------------------------------------------
    uint32_t CLAP_ABI paramsCount (const clap_plugin_t* p)
    {
        auto* s = self (p);
        return s != nullptr ? s->paramCount() : 0;
    }

    bool CLAP_ABI paramsGetInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        auto* s = self (p);
        return s != nullptr && info != nullptr && s->paramInfo (index, *info);
    }

    bool CLAP_ABI paramsGetValue (const clap_plugin_t* p, clap_id id, double* value)
    {
        auto* s = self (p);
        // Parameters are listed by index but read by id, so a host first learns the id from
        // paramsGetInfo.
        return s != nullptr && value != nullptr && s->paramValue (id, *value);
    }

    bool CLAP_ABI paramsValueToText (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        auto* s = self (p);
        // display stays a pointer and travels with its size, so keeping the text within the buffer
        // is up to paramValueToText.
        return s != nullptr && s->paramValueToText (id, value, display, size);
    }

    bool CLAP_ABI paramsTextToValue (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        auto* s = self (p);
        // Here value is the output and becomes a reference, hence its test; display is the input
        // text and is passed on as a pointer.
        return s != nullptr && value != nullptr && s->paramTextToValue (id, display, *value);
    }

    void CLAP_ABI paramsFlush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        // This carries parameter events while process is not running. Both event lists stay
        // pointers, unlike the streams and info structs elsewhere.
        if (auto* s = self (p))
            s->paramFlush (in, out);
    }

    const clap_plugin_params_t paramsExtension { paramsCount,       paramsGetInfo,     paramsGetValue,
                                                 paramsValueToText, paramsTextToValue, paramsFlush };

    // state -------------------------------------------------------------------------------------
    bool CLAP_ABI stateSave (const clap_plugin_t* p, const clap_ostream_t* stream)
    {
        auto* s = self (p);
        return s != nullptr && stream != nullptr && s->saveState (*stream);
    }

    bool CLAP_ABI stateLoad (const clap_plugin_t* p, const clap_istream_t* stream)
    {
        auto* s = self (p);
        // The stream is lent for the duration of the call; what was read successfully is judged by
        // loadState, whose result goes straight to the host.
        return s != nullptr && stream != nullptr && s->loadState (*stream);
    }

    const clap_plugin_state_t stateExtension { stateSave, stateLoad };

    bool CLAP_ABI stateContextSave (const clap_plugin_t* p, const clap_ostream_t* stream, uint32_t contextType)
    {
        auto* s = self (p);
        // Like stateSave, with the purpose of the save added (preset, duplicate or project). The
        // number is not checked here, so an unknown context reaches the plugin as it is.
        return s != nullptr && stream != nullptr && s->saveStateForContext (*stream, contextType);
    }

    bool CLAP_ABI stateContextLoad (const clap_plugin_t* p, const clap_istream_t* stream, uint32_t contextType)
    {
        auto* s = self (p);
        return s != nullptr && stream != nullptr && s->loadStateForContext (*stream, contextType);
    }

    const clap_plugin_state_context_t stateContextExtension { stateContextSave, stateContextLoad };

    // preset-load, remote-controls ------------------------------------------------------------
    bool CLAP_ABI presetFromLocation (const clap_plugin_t* p, uint32_t kind, const char* location, const char* loadKey)
    {
        auto* s = self (p);
        // location and loadKey are not tested, since CLAP lets either be null: a preset inside the
        // plugin has no file location, and a file with one preset needs no key.
        return s != nullptr && s->loadPresetFromLocation (kind, location, loadKey);
    }

    // One table serves two ids in the list below, the current one and its compatibility form;
    // remote controls do the same.
    const clap_plugin_preset_load_t presetLoadExtension { presetFromLocation };

    uint32_t CLAP_ABI remoteControlsCount (const clap_plugin_t* p)
    {
        auto* s = self (p);
        return s != nullptr ? s->remotePageCount() : 0;
    }

    bool CLAP_ABI remoteControlsGet (const clap_plugin_t* p, uint32_t index, clap_remote_controls_page_t* page)
    {
        auto* s = self (p);
        return s != nullptr && page != nullptr && s->remotePage (index, *page);
    }

    const clap_plugin_remote_controls_t remoteControlsExtension { remoteControlsCount, remoteControlsGet };

    // latency, tail -----------------------------------------------------------------------------
    uint32_t CLAP_ABI latencyGet (const clap_plugin_t* p)
    {
        auto* s = self (p);
        // Latency is in samples; zero asks the host for no delay compensation.
        return s != nullptr ? s->latency() : 0;
    }

    const clap_plugin_latency_t latencyExtension { latencyGet };

    uint32_t CLAP_ABI tailGet (const clap_plugin_t* p)
    {
        auto* s = self (p);
        // Also in samples; zero means that the sound ends with the input.
        return s != nullptr ? s->tail() : 0;
    }

    const clap_plugin_tail_t tailExtension { tailGet };

    // gui ---------------------------------------------------------------------------------------
    ClapEditorHost* editorOf (const clap_plugin_t* p) noexcept
    {
        auto* s = self (p);
        // Null covers both a missing instance and a plugin that has no editor host at the moment,
        // so the callbacks below need one test for the two cases. The pointer is borrowed and
        // fetched afresh on each call; none of them keeps it.
        return s != nullptr ? s->getEditorHost() : nullptr;
    }

    bool CLAP_ABI guiIsApiSupported (const clap_plugin_t*, const char* api, bool isFloating)
    {
        // Answered without an instance, so a host can ask before it creates an editor.
        return ClapEditorHost::isApiSupported (api, isFloating);
    }

    bool CLAP_ABI guiGetPreferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // Both outputs are tested before either is written, so a false return leaves the caller's
        // variables untouched.
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        // The pair given here is the one combination that isApiSupported accepts. The name is a
        // string literal, so the host never has to free it.
        return true;
    }

    bool CLAP_ABI guiCreate (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        auto* s = self (p);
        // Creation goes to the plugin and not through editorOf, which would give null before an
        // editor exists.
        return s != nullptr && s->guiCreate (api, isFloating);
    }

    void CLAP_ABI guiDestroy (const clap_plugin_t* p)
    {
        if (auto* s = self (p))
            s->guiDestroy();
    }

    bool CLAP_ABI guiSetScale (const clap_plugin_t* p, double scale)
    {
        auto* e = editorOf (p);
        return e != nullptr && e->setScale (scale);
    }

    bool CLAP_ABI guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto* e = editorOf (p);
        return e != nullptr && width != nullptr && height != nullptr && e->getSize (*width, *height);
    }

    bool CLAP_ABI guiCanResize (const clap_plugin_t* p)
    {
        auto* e = editorOf (p);
        return e != nullptr && e->canResize();
    }

    bool CLAP_ABI guiGetResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        auto* e = editorOf (p);
        return e != nullptr && hints != nullptr && e->getResizeHints (*hints);
    }

    bool CLAP_ABI guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto* e = editorOf (p);
        // Both values are read and written: the host's proposal on entry, the nearest size the
        // editor accepts on return.
        return e != nullptr && width != nullptr && height != nullptr && e->adjustSize (*width, *height);
    }

    bool CLAP_ABI guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        auto* e = editorOf (p);
        return e != nullptr && e->setSize (width, height);
    }

    bool CLAP_ABI guiSetParent (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto* e = editorOf (p);
        return e != nullptr && window != nullptr && e->setParent (*window);
    }

    bool CLAP_ABI guiSetTransient (const clap_plugin_t*, const clap_window_t*)
    {
        return false; // embedded only
    }

    // An embedded editor has no title bar to name, but the table's slot still needs a function to
    // call.
    void CLAP_ABI guiSuggestTitle (const clap_plugin_t*, const char*) {}

    bool CLAP_ABI guiShow (const clap_plugin_t* p)
    {
        auto* e = editorOf (p);
        return e != nullptr && e->show();
    }

    bool CLAP_ABI guiHide (const clap_plugin_t* p)
    {
        auto* e = editorOf (p);
        return e != nullptr && e->hide();
    }

    // Several entries share a signature, such as guiShow, guiHide and guiCanResize, or guiGetSize
    // and guiAdjustSize. Swapping two of those would still compile and the host would call the
    // wrong one.
    const clap_plugin_gui_t guiExtension { guiIsApiSupported, guiGetPreferredApi, guiCreate,     guiDestroy,
                                           guiSetScale,       guiGetSize,         guiCanResize,  guiGetResizeHints,
                                           guiAdjustSize,     guiSetSize,         guiSetParent,  guiSetTransient,
                                           guiSuggestTitle,   guiShow,            guiHide };

    // timer-support, posix-fd-support -----------------------------------------------------------
    void CLAP_ABI onTimer (const clap_plugin_t* p, clap_id timerId)
    {
        // The id is the one the host handed out when the timer was registered, which lets one
        // callback serve several timers.
        if (auto* s = self (p))
            s->onTimer (timerId);
    }

    const clap_plugin_timer_support_t timerExtension { onTimer };

    void CLAP_ABI onFd (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags)
    {
        if (auto* s = self (p))
            s->onFd (fd, flags);
    }

    const clap_plugin_posix_fd_support_t fdExtension { onFd };

    // The table's type is erased here, so the compiler cannot notice an id paired with the wrong
    // table; the host casts the pointer on the strength of the id alone.
    struct ExtensionEntry
    {
        const char* id;
        const void* table;
    };

    // A new extension needs a table above and an entry here; without the entry the host is told it
    // is unsupported.
    const ExtensionEntry extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_NOTE_PORTS, &notePorts },
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_STATE_CONTEXT, &stateContextExtension },
        { CLAP_EXT_PRESET_LOAD, &presetLoadExtension },
        { CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoadExtension },
        { CLAP_EXT_REMOTE_CONTROLS, &remoteControlsExtension },
        { CLAP_EXT_REMOTE_CONTROLS_COMPAT, &remoteControlsExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TAIL, &tailExtension },
        { CLAP_EXT_GUI, &guiExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdExtension },
    };
} // namespace

// Sets the function pointers and nothing else: desc and plugin_data stay as the caller left them,
// and plugin_data must point to the ClapPlugin before the host makes its first call. Assigning by
// name keeps callbacks of equal signature, such as init and startProcessing, from changing places
// unnoticed.
void fillPluginCallbacks (clap_plugin_t& plugin) noexcept
{
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.activate = activate;
    plugin.deactivate = deactivate;
    plugin.start_processing = startProcessing;
    plugin.stop_processing = stopProcessing;
    plugin.reset = reset;
    plugin.process = process;
    plugin.get_extension = getExtension;
    plugin.on_main_thread = onMainThread;
}

const void* findExtension (const char* id) noexcept
{
    // strcmp on null is undefined, so this test must come first.
    if (id == nullptr)
        return nullptr;
    // Ids are compared by content because the host's string comes from another binary and has a
    // different address.
    for (const auto& e : extensions)
        if (std::strcmp (id, e.id) == 0)
            return e.table;
    // Null is CLAP's answer for an extension that is not supported.
    return nullptr;
}

} // namespace Tavi::Clap
