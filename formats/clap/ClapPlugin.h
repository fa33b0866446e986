/*
 * Holds everything one plug-in instance needs between host calls. The order of calls matters: init
 * makes the JUCE objects, activate must succeed before process does any work, and the port layout
 * can change only while inactive. The main thread and the audio thread share this object; the
 * atomics and the change queue carry what one leaves for the other. Parameter cookies, the play
 * head and the clap_plugin_t are handed out as addresses it owns, so it must stay where it was
 * built.
 */
#pragma once

#include "formats/clap/ClapEditorHost.h"
#include "formats/clap/ClapExtensions.h"
#include "formats/clap/ClapHostEventLoop.h"
#include "formats/clap/ClapMidiInput.h"
#include "formats/clap/ClapParamChangeForwarder.h"
#include "formats/clap/ClapParamChangeQueue.h"
#include "formats/clap/ClapPlayHead.h"
#include "presets/UntrustedXml.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Tavi
{
class HostModulation;
}

namespace Tavi::Clap
{

// One CLAP plug-in instance: drives one processor made by createPluginFilter through the
// framework's processor interface. The methods mirror the CLAP calls of the same names; their
// threads are the ones CLAP gives.
class ClapPlugin
{
public:
    // Largest number of frames handed to the processor at once; longer host blocks are split.
    static constexpr uint32_t maxFramesPerCall = 8192;
    // Largest state accepted from the host: the processor's own cap, so a longer stream is not
    // read to its end.
    static constexpr uint64_t maxStateBytes = (uint64_t) maxHostStateBytes;

    ClapPlugin (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPlugin();

    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing() noexcept;
    void stopProcessing() noexcept;
    void reset() noexcept;
    clap_process_status process (const clap_process_t& process) noexcept;
    void onMainThread();

    // audio-ports, audio-ports-config
    uint32_t audioPortCount (bool isInput) const noexcept;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t audioPortsConfigCount() const noexcept;
    bool audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectAudioPortsConfig (clap_id configId);

    // note-ports
    uint32_t notePortCount (bool isInput) const noexcept;
    bool notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const;

    // params (ClapPluginParams.cpp)
    uint32_t paramCount() const noexcept;
    bool paramInfo (uint32_t index, clap_param_info_t& info) const;
    bool paramValue (clap_id id, double& value) const;
    bool paramValueToText (clap_id id, double value, char* display, uint32_t size) const;
    // A trailing unit label is dropped first, so "440 Hz" is read as "440" for a parameter
    // labelled Hz. For a choice of 3 entries, the text "7" is limited to index 2.
    bool paramTextToValue (clap_id id, const char* display, double& value) const;
    // CLAP calls this on the audio thread while active and on the main thread otherwise, never
    // alongside process.
    void paramFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // state, state-context
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);
    bool saveStateForContext (const clap_ostream_t& stream, uint32_t contextType);
    bool loadStateForContext (const clap_istream_t& stream, uint32_t contextType);

    // preset-load (ClapPluginPresets.cpp)
    bool loadPresetFromLocation (uint32_t locationKind, const char* location, const char* loadKey);

    // remote-controls (ClapPluginPresets.cpp)
    uint32_t remotePageCount() const noexcept;
    bool remotePage (uint32_t index, clap_remote_controls_page_t& page) const;

    // latency, tail
    uint32_t latency() const noexcept;
    uint32_t tail() const noexcept;

    // gui
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    ClapEditorHost* getEditorHost() const noexcept { return editorHost.get(); }

    // timer-support, posix-fd-support
    void onTimer (clap_id timerId);
    void onFd (int fd, clap_posix_fd_flags_t flags);

private:
    struct Param
    {
        juce::RangedAudioParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
    };

    int paramIndexForId (clap_id id) const noexcept;
    // Takes the cookie as a shortcut: with entries of 16 bytes, an address 32 bytes into params is
    // entry 2. The entry counts only if its id equals the event's; otherwise the id is searched
    // for, and -1 means unknown.
    int paramIndexFor (clap_id id, const void* cookie) const noexcept;
    clap_id clapIdOfParameter (const char* parameterId) const noexcept;
    double plainValueOf (const Param& p, float normalised) const noexcept;
    // The value is first limited to the parameter's range, and a stepped one then loses its
    // fraction: 2.9 sets 2.
    void applyParamEvent (const clap_event_header_t& header) noexcept;
    // The amount becomes a fraction of the range: 50 in a range of 0 to 200 is 0.25. It is limited
    // to -1 to 1, and an empty range gives 0.
    void applyParamModEvent (const clap_event_param_mod_t& event) noexcept;
    bool readState (const clap_istream_t& stream, juce::MemoryOutputStream& bytes) const;
    bool speedSlotIsSyncRate() const noexcept;
    void tellHostIfRemotePagesChanged();
    void applyHostParamEvents (const clap_input_events_t* in) noexcept;
    void emitQueuedChanges (const clap_output_events_t* out) noexcept;
    void processPart (const clap_process_t& process, uint32_t start, uint32_t numFrames) noexcept;
    void requestFlush();
    void requestMainThreadCallback();

    // Asks for id first and for compatId, when given, second; null means the host has neither. The
    // cast is unchecked, so Extension has to be the type CLAP defines for that id.
    template <typename Extension>
    const Extension* hostExtension (const char* id, const char* compatId = nullptr) const
    {
        if (host.get_extension == nullptr)
            return nullptr;
        if (const auto* extension = host.get_extension (&host, id))
            return static_cast<const Extension*> (extension);
        return compatId != nullptr ? static_cast<const Extension*> (host.get_extension (&host, compatId)) : nullptr;
    }

    clap_plugin_t plugin {};
    const clap_host_t& host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_preset_load_t* hostPresetLoad = nullptr;
    const clap_host_remote_controls_t* hostRemoteControls = nullptr;

    // Declaration order is destruction order reversed: JUCE outlives everything that uses it.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<HostEventLoop> eventLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<Param> params;
    std::unique_ptr<ParamChangeQueue> changeQueue;
    std::unique_ptr<ParamChangeForwarder> forwarder;
    std::unique_ptr<ClapEditorHost> editorHost;
    HostModulation* hostModulation = nullptr; // the processor's, null when it has none

    // By member order this would be destroyed before the processor, which still points at it; that
    // is why the destructor resets the processor itself.
    ClapPlayHead playHead;
    ClapMidiInput midiInput;
    juce::AudioBuffer<float> scratch;

    bool initialised = false;
    bool active = false;
    bool monoInput = false;
    double sampleRate = 48000.0;
    // A copy of sampleRate that tail can read on a different thread from activate.
    std::atomic<double> tailSampleRate { 48000.0 };
    // The thread now inside process, or a default id between calls.
    std::atomic<std::thread::id> audioThread {};

    // These flags may be set on any thread and are cleared in onMainThread, which turns them into
    // host calls.
    std::atomic<bool> pendingValuesRescan { false };
    std::atomic<bool> pendingTextRescan { false };
    std::atomic<bool> pendingDirty { false };
    bool remoteSpeedIsSyncRate = true; // what the host was last told the speed slot is

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};

} // namespace Tavi::Clap
