/*
 * Connects one CLAP host to one JUCE processor. init builds the processor, the parameter list and
 * the queue of outgoing changes, and activate then prepares the processor and the scratch buffer
 * that process needs. Each process call applies the host's parameter events, runs the audio
 * through in parts, and sends queued changes back. Changes made elsewhere reach the host when
 * requestFlush asks it to collect them; rescans and dirty marks wait as flags until onMainThread
 * passes them on. Saved state is the processor's own bytes, read in full before any of it is
 * restored.
 */
#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapCallbacks.h"
#include "formats/clap/ClapParamIds.h"
#include "formats/clap/ClapProcessorAdapter.h"
#include "plugin/HostModulation.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Clap
{

namespace
{
    constexpr clap_id stereoConfigId = 0;
    constexpr clap_id monoToStereoConfigId = 1;
} // namespace

// The host and the descriptor are kept by address, so both must outlive this object. No JUCE
// object is made here; that waits for init.
ClapPlugin::ClapPlugin (const clap_host_t& h, const clap_plugin_descriptor_t& descriptor) : host (h)
{
    fillPluginCallbacks (plugin);
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
}

ClapPlugin::~ClapPlugin()
{
    // releaseResources needs a living processor, so a still active instance is deactivated before
    // anything is torn down.
    if (active)
        deactivate();

    // The editor before the processor, the processor before JUCE.
    editorHost.reset();
    forwarder.reset();
    processor.reset();
    eventLoop.reset();
    juceInitialiser.reset();
}

//==================================================================================================
bool ClapPlugin::init()
{
    if (initialised)
        return false;

    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    eventLoop = std::make_unique<HostEventLoop> (host);

    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return false;

    // CLAP forbids asking for host extensions before init. A pointer stays null when the host
    // lacks the extension, so code that uses one has to test it first.
    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state_t> (CLAP_EXT_STATE);
    hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
    hostPresetLoad = hostExtension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT);
    hostRemoteControls = hostExtension<clap_host_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS,
                                                                     CLAP_EXT_REMOTE_CONTROLS_COMPAT);
    hostModulation = ProcessorAdapter::hostModulationOf (*processor);

    processor->setPlayHead (&playHead);
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);

    // Entry i of params is the processor's parameter i. Queued changes and hostModulation address
    // parameters by that index, so this order must stay the processor's own.
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            return false; // every parameter of the processor is a ranged one
        // The host gets the addresses of these entries as cookies, so the vector must not grow
        // once init is done. The id comes from the parameter table, or from a hash of the ID
        // string when the table has no entry: "mode" gets 1.
        params.push_back ({ ranged, clapParamIdFor (ranged->getParameterID().toStdString()) });
    }

    changeQueue = std::make_unique<ParamChangeQueue> ((int) params.size());
    forwarder = std::make_unique<ParamChangeForwarder> (*processor, *changeQueue);
    forwarder->onQueued = [this] { requestFlush(); };
    // A processor can report changes from any thread, while rescan and mark_dirty belong to the
    // main thread. So only atomic flags are set here, and onMainThread makes the calls.
    forwarder->onProcessorChanged = [this] (const juce::AudioProcessorListener::ChangeDetails& details)
    {
        if (details.parameterInfoChanged)
            pendingTextRescan.store (true);
        if (details.nonParameterStateChanged || details.programChanged)
            pendingDirty.store (true);
        if (details.parameterInfoChanged || details.nonParameterStateChanged || details.programChanged)
            requestMainThreadCallback();
    };

    initialised = true;
    remoteSpeedIsSyncRate = speedSlotIsSyncRate();
    return true;
}

bool ClapPlugin::activate (double newSampleRate, uint32_t, uint32_t maxFrames)
{
    // The negated comparison refuses NaN as well as zero and negative rates; isfinite removes
    // infinity. With maxFrames at 0 the part size would be 0 and the loop in process would never
    // advance.
    if (! initialised || active || ! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate) || maxFrames == 0)
        return false;

    const int blockSize = (int) std::min (maxFrames, maxFramesPerCall);
    sampleRate = newSampleRate;
    tailSampleRate.store (newSampleRate);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // process takes its part size from this buffer's length, so it has to equal the block size
    // given to prepareToPlay. Allocating here keeps that work off the audio thread.
    scratch.setSize (2, blockSize, false, true, false);
    midiInput.prepare();
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (! active)
        return;
    processor->releaseResources();
    if (hostModulation != nullptr)
        hostModulation->clear(); // the host's modulators run with processing
    active = false;
}

bool ClapPlugin::startProcessing() noexcept
{
    return active;
}

void ClapPlugin::stopProcessing() noexcept
{
}

void ClapPlugin::reset() noexcept
{
    if (hostModulation != nullptr)
        hostModulation->clear();
    if (processor != nullptr)
        processor->reset();
}

//==================================================================================================
clap_process_status ClapPlugin::process (const clap_process_t& p) noexcept
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    // Marks this thread for the length of the call: a parameter changed on it then makes
    // requestFlush leave the change to emitQueuedChanges below. Set before the events are applied,
    // since they already change parameters.
    audioThread.store (std::this_thread::get_id());
    // Parameter events take effect before the first part, whatever their time within the block;
    // only processPart looks at event times.
    applyHostParamEvents (p.in_events);
    playHead.setTransport (p.transport);

    // Blocks longer than the prepared size go through in parts.
    const auto partSize = (uint32_t) scratch.getNumSamples();
    // With 8192 prepared frames, a block of 20000 runs as 8192, 8192 and 3616. A block of 0 frames
    // runs no part, yet its parameter events are applied and queued changes still leave.
    for (uint32_t start = 0; start < p.frames_count; start += partSize)
    {
        const auto numFrames = std::min (partSize, p.frames_count - start);
        processPart (p, start, numFrames);
        // The transport given above holds for the block's start only. At 48000 Hz and 120 bpm a
        // part of 4800 frames moves it on by 0.1 s, or 0.2 beats.
        playHead.advance ((int) numFrames, sampleRate);
    }

    // Last, so that changes made by the processor during this block leave with it.
    emitQueuedChanges (p.out_events);
    audioThread.store (std::thread::id());
    return CLAP_PROCESS_CONTINUE;
}

// One part of the host block: [start, start + numFrames) through the processor, in the scratch
// buffer so that in-place, mono and missing host buffers all look alike to the processor.
void ClapPlugin::processPart (const clap_process_t& p, uint32_t start, uint32_t numFrames) noexcept
{
    const int n = (int) numFrames;
    float* channels[2] { scratch.getWritePointer (0), scratch.getWritePointer (1) };

    const float* in[2] { nullptr, nullptr };
    if (p.audio_inputs_count > 0 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr)
    {
        const auto& input = p.audio_inputs[0];
        if (input.channel_count > 0)
            in[0] = input.data32[0];
        // A mono input feeds both channels, so the processor sees the same signal left and right.
        in[1] = input.channel_count > 1 ? input.data32[1] : in[0];
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        if (in[ch] != nullptr)
            std::copy (in[ch] + start, in[ch] + start + numFrames, channels[ch]);
        else
            std::fill (channels[ch], channels[ch] + n, 0.0f);
    }

    midiInput.clear();
    if (p.in_events != nullptr && p.in_events->size != nullptr && p.in_events->get != nullptr)
    {
        const uint32_t count = p.in_events->size (p.in_events);
        // The last part also takes events stamped at or past the block's end, which no part would
        // otherwise pick up.
        const bool lastPart = start + numFrames >= p.frames_count;
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* header = p.in_events->get (p.in_events, i);
            // In parts of 8192, an event at frame 9000 is skipped by the first part and reaches
            // the second at offset 808. Since time is at least start, the unsigned subtraction
            // cannot wrap.
            if (header != nullptr && header->time >= start && (header->time < start + numFrames || lastPart))
                midiInput.add (*header, header->time - start, n);
        }
    }

    juce::AudioBuffer<float> block (channels, 2, n);
    {
        // The audio thread must not wait for a lock. When another thread holds it, or the
        // processor is suspended, this part is silent instead.
        const juce::ScopedTryLock lock (processor->getCallbackLock());
        if (lock.isLocked() && ! processor->isSuspended())
            processor->processBlock (block, midiInput.getBuffer());
        else
            block.clear();
    }

    if (p.audio_outputs_count > 0 && p.audio_outputs != nullptr && p.audio_outputs[0].data32 != nullptr)
    {
        auto& output = p.audio_outputs[0];
        for (uint32_t ch = 0; ch < output.channel_count; ++ch)
        {
            if (auto* out = output.data32[ch])
            {
                if (ch < 2)
                    std::copy (channels[ch], channels[ch] + n, out + start);
                else
                    std::fill (out + start, out + start + numFrames, 0.0f);
            }
        }
        output.constant_mask = 0;
    }
}

void ClapPlugin::applyHostParamEvents (const clap_input_events_t* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    // While this lives, parameter changes count as the host's own, so they are not sent back to it
    // as edits.
    const ParamChangeForwarder::HostChange fromHost (*forwarder);
    const uint32_t count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* header = in->get (in, i))
            applyParamEvent (*header);
}

void ClapPlugin::emitQueuedChanges (const clap_output_events_t* out) noexcept
{
    // Without an output list the queue is left undrained, and the changes wait for a later call.
    if (out == nullptr || out->try_push == nullptr)
        return;

    changeQueue->drain ([this, out] (const ParamChange& change)
    {
        const auto& param = params[(size_t) change.index];

        if (change.kind == ParamChange::Kind::value)
        {
            clap_event_param_value_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = param.id;
            event.cookie = const_cast<Param*> (&param);
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            // The queue holds values from 0 to 1 but the host expects plain ones: in a linear
            // range of -12 to 12, 0.75 goes out as 6.
            event.value = plainValueOf (param, change.normalised);
            return out->try_push (out, &event.header);
        }

        clap_event_param_gesture_t event {};
        const auto type = change.kind == ParamChange::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                         : CLAP_EVENT_PARAM_GESTURE_END;
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) type, 0 };
        event.param_id = param.id;
        return out->try_push (out, &event.header);
    });
}

//==================================================================================================
void ClapPlugin::requestFlush()
{
    // When the queue has lost values, sending the rest cannot bring the host up to date, so it is
    // asked to read all values again.
    if (changeQueue->takeDroppedValues())
    {
        pendingValuesRescan.store (true);
        requestMainThreadCallback();
    }

    // request_flush is not for the audio thread; a change made there leaves with this block.
    if (audioThread.load() == std::this_thread::get_id())
        return;
    // The host answers with paramFlush or a process call, and either one empties the queue.
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

void ClapPlugin::requestMainThreadCallback()
{
    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

void ClapPlugin::onMainThread()
{
    if (hostParams != nullptr && hostParams->rescan != nullptr)
    {
        clap_param_rescan_flags flags = 0;
        // exchange reads and clears in one step, so a change flagged during the rescan stays
        // flagged for the next callback.
        if (pendingValuesRescan.exchange (false))
            flags |= CLAP_PARAM_RESCAN_VALUES;
        if (pendingTextRescan.exchange (false))
            flags |= CLAP_PARAM_RESCAN_TEXT;
        if (flags != 0)
            hostParams->rescan (&host, flags);
    }

    if (pendingDirty.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (&host);
}

//==================================================================================================
uint32_t ClapPlugin::audioPortCount (bool) const noexcept
{
    return 1;
}

bool ClapPlugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index != 0 || processor == nullptr)
        return false;

    const bool mono = isInput && monoInput;
    info.id = 0;
    const auto* bus = processor->getBus (isInput, 0);
    (bus != nullptr ? bus->getName() : juce::String (isInput ? "Input" : "Output")).copyToUTF8 (info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = mono ? 1 : 2;
    info.port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // Pairing lets the host use one buffer for input and output; 0 is the id of the port on the
    // other side. One input channel cannot share a buffer with two output channels, so mono input
    // names no pair.
    info.in_place_pair = monoInput ? CLAP_INVALID_ID : 0;
    return true;
}

uint32_t ClapPlugin::audioPortsConfigCount() const noexcept
{
    return 2;
}

bool ClapPlugin::audioPortsConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= audioPortsConfigCount())
        return false;

    const bool mono = index == 1;
    config.id = mono ? monoToStereoConfigId : stereoConfigId;
    juce::String (mono ? "Mono to Stereo" : "Stereo").copyToUTF8 (config.name, sizeof (config.name));
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = mono ? 1 : 2;
    config.main_input_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    config.has_main_output = true;
    config.main_output_channel_count = 2;
    config.main_output_port_type = CLAP_PORT_STEREO;
    return true;
}

bool ClapPlugin::selectAudioPortsConfig (clap_id configId)
{
    if (active || processor == nullptr || (configId != stereoConfigId && configId != monoToStereoConfigId))
        return false;

    const bool mono = configId == monoToStereoConfigId;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor->setBusesLayout (layout))
        return false;

    // Changed only once the processor has accepted the layout, so audioPortInfo keeps describing
    // the one in force.
    monoInput = mono;
    return true;
}

uint32_t ClapPlugin::notePortCount (bool isInput) const noexcept
{
    return isInput ? 1 : 0;
}

bool ClapPlugin::notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    if (index != 0 || ! isInput)
        return false;

    info.id = 0;
    info.supported_dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
    info.preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    juce::String ("MIDI In").copyToUTF8 (info.name, sizeof (info.name));
    return true;
}

//==================================================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto* data = static_cast<const char*> (state.getData());
    uint64_t remaining = state.getSize();
    // The stream may take fewer bytes than offered: if it takes 4096 of 10000, the other 5904 go
    // into the next call.
    while (remaining > 0)
    {
        const int64_t written = stream.write (&stream, data, remaining);
        // Zero would loop forever and a count above remaining would wrap the unsigned subtraction,
        // so both end the save as failed.
        if (written <= 0 || (uint64_t) written > remaining)
            return false;
        data += written;
        remaining -= (uint64_t) written;
    }
    return true;
}

bool ClapPlugin::readState (const clap_istream_t& stream, juce::MemoryOutputStream& bytes) const
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    char chunk[4096];
    for (;;)
    {
        const int64_t read = stream.read (&stream, chunk, sizeof (chunk));
        if (read < 0 || read > (int64_t) sizeof (chunk))
            return false;
        if (read == 0)
            break;
        // Tested before the write, so bytes never grows past maxStateBytes; a state of exactly
        // that size passes.
        if (bytes.getDataSize() + (uint64_t) read > maxStateBytes)
            return false;
        bytes.write (chunk, (size_t) read);
    }
    return bytes.getDataSize() > 0;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    return loadStateForContext (stream, CLAP_STATE_CONTEXT_FOR_PROJECT);
}

bool ClapPlugin::saveStateForContext (const clap_ostream_t& stream, uint32_t contextType)
{
    // One set of bytes for every context, so any of them loads anywhere.
    if (contextType < CLAP_STATE_CONTEXT_FOR_PRESET || contextType > CLAP_STATE_CONTEXT_FOR_PROJECT)
        return false;
    return saveState (stream);
}

// A preset keeps the MIDI mappings in place: they belong to the user's controllers, not to the
// sound (as user preset files never carry them). A project or a duplicate restores everything.
bool ClapPlugin::loadStateForContext (const clap_istream_t& stream, uint32_t contextType)
{
    if (contextType < CLAP_STATE_CONTEXT_FOR_PRESET || contextType > CLAP_STATE_CONTEXT_FOR_PROJECT)
        return false;

    // The whole stream is read first, so one that breaks off leaves the processor as it was.
    juce::MemoryOutputStream bytes;
    if (! readState (stream, bytes))
        return false;

    bool restored = true;
    {
        // Restored values reach the host through the rescan below, not as edits.
        const ParamChangeForwarder::HostChange fromHost (*forwarder);
        if (contextType == CLAP_STATE_CONTEXT_FOR_PRESET)
            restored = ProcessorAdapter::restoreStateKeepingMidiMappings (*processor, bytes.getData(), (int) bytes.getDataSize());
        else
            restored = ProcessorAdapter::restoreState (*processor, bytes.getData(), (int) bytes.getDataSize());
    }

    if (restored && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return restored;
}

uint32_t ClapPlugin::latency() const noexcept
{
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples()) : 0;
}

uint32_t ClapPlugin::tail() const noexcept
{
    if (processor == nullptr)
        return 0;
    // Rounded up so that a fraction of a sample still counts: 0.0101 s at 48000 Hz is 484.8
    // samples, reported as 485.
    const double samples = std::ceil (processor->getTailLengthSeconds() * tailSampleRate.load());
    if (! (samples > 0.0))
        return 0;
    // CLAP reads INT32_MAX as an endless tail, so an infinite length ends up here as well.
    return samples >= (double) INT32_MAX ? (uint32_t) INT32_MAX : (uint32_t) samples;
}

//==================================================================================================
bool ClapPlugin::guiCreate (const char* api, bool isFloating)
{
    // One editor at a time. eventLoop needs no test for null, because init makes it before the
    // processor.
    if (processor == nullptr || editorHost != nullptr || ! ClapEditorHost::isApiSupported (api, isFloating)
        || ! processor->hasEditor() || ! eventLoop->isDriven())
        return false;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    editorHost = std::make_unique<ClapEditorHost> (std::move (editor), host, hostGui);
    return true;
}

void ClapPlugin::guiDestroy()
{
    editorHost.reset();
}

void ClapPlugin::onTimer (clap_id timerId)
{
    if (eventLoop != nullptr)
        eventLoop->onTimer (timerId);
    // Timer calls double as the regular check for changed remote pages.
    tellHostIfRemotePagesChanged();
}

void ClapPlugin::onFd (int fd, clap_posix_fd_flags_t flags)
{
    if (eventLoop != nullptr)
        eventLoop->onFd (fd, flags);
}

} // namespace Tavi::Clap
