#pragma once

#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"
#include "engine/SpatialEngine.h"
#include "modulation/KnobLfoBank.h"
#include "modulation/KnobLocks.h"
#include "modulation/MidiMappingTable.h"
#include "modulation/Mutator.h"
#include "params/ParameterLayout.h"
#include "params/ParameterWriter.h"
#include "params/RawParameterValues.h"
#include "plugin/HostModulation.h"
#include "plugin/HrtfChoice.h"
#include "plugin/RawParameterGuard.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Tavi
{

class TaviAudioProcessor : public juce::AudioProcessor,
                           public ParameterWriter,
                           private juce::Timer,
                           public juce::AudioProcessorValueTreeState::Listener
{
public:
    TaviAudioProcessor();
    ~TaviAudioProcessor() override;

    // Host lifecycle
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Tavi"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.25; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    // The host's bypass switch is the bypass parameter, so a host lists one Bypass, not two.
    juce::AudioProcessorParameter* getBypassParameter() const override { return parameters.getParameter (ParamIDs::bypass); }

    // Programs: the factory bank. A host may call these from a thread of its own.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Plug-in state
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, saying whether the bytes were a state it took (false: nothing changed).
    bool restoreStateInformation (const void* data, int sizeInBytes);

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The parameter writer the processor's own features use (presets, MIDI, Mutate, the editor).
    void setParameterPlain (const juce::String& parameterID, float plainValue, bool notify) override;
    void setParameterNormalised (const juce::String& parameterID, float normalised) override;
    void toggleParameter (const juce::String& parameterID) override;
    EngineSettings makeEngineSettings() const noexcept override; // also the editor's unmodulated snapshot
    juce::ValueTree copyParameterState() override;

    // Mutate: randomise trajectory, space and motion; locked knobs keep their values.
    void mutate (bool notify);

    // The message-thread work of the 30 Hz timer, for callers that run no message loop.
    void runHousekeeping();

    // Members, in the order of construction. The editor reads them on the message thread.
    juce::AudioProcessorValueTreeState parameters;
    SpatialEngine engine;
    HrtfChoice hrtf { engine }; // the binaural model's set: built in, or a user's SOFA file
    KnobLfoBank lfoBank { 48000.0 };
    KnobLocks knobLocks {};
    juce::Random random; // Mutate's
    PresetManager presets { *this, lfoBank, knobLocks };
    MidiMappingTable midiTable;
    EngineReadout readout;
    std::atomic<bool> midiActivity { false };
    std::atomic<int> stateVersion { 0 };
    // A host's modulation of the continuous parameters (CLAP), added to each block's snapshot.
    HostModulation hostModulation;

private:
    void timerCallback() override;

    RawParameterValues raw { parameters };
    RawParameterGuard rawGuard { parameters };
    EngineSettings unmodulated; // the audio thread's last snapshot of the cells
    bool unmodulatedValid = false;
    Mutator mutator { *this, lfoBank, knobLocks, random };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviAudioProcessor)
};

} // namespace Tavi
