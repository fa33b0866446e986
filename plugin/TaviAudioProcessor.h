#pragma once

#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"
#include "engine/SpatialEngine.h"
#include "modulation/KnobLfoBank.h"
#include "modulation/MidiMappingTable.h"
#include "plugin/HostModulation.h"
#include "plugin/ParameterLayout.h"
#include "presets/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <set>
#include <vector>

namespace Tavi
{

// A user preset file on disk: its name (file name without extension) and the file.
struct UserPresetInfo
{
    juce::String name;
    juce::File file;
};

class TaviAudioProcessor : public juce::AudioProcessor,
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

    // Programs: the factory bank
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
    juce::ValueTree writeLfoTree() const;
    // A copy of the parameter tree holding every parameter's current value.
    juce::ValueTree copyParameterState();
    void readLfoTree (const juce::ValueTree& tree);

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The unmodulated per-block snapshot of the parameters.
    EngineSettings makeEngineSettings() const noexcept;

    // Presets
    void setParameterPlain (const juce::String& parameterID, float plainValue, bool notify);
    void loadFactoryPreset (int index, bool notify);
    bool loadUserPreset (const juce::String& name, bool notify);
    bool applyPresetXml (const juce::String& xmlText, bool notify);
    juce::String buildPresetXml();
    bool saveUserPreset (const juce::String& name);
    juce::String suggestUserPresetName();
    juce::String saveAsNewUserPreset (bool addToFavourites);
    bool deleteUserPreset (const juce::String& name);
    std::vector<UserPresetInfo> listUserPresets() const;
    juce::String getCurrentPresetName() const;
    juce::String getCurrentPresetKey() const;
    void loadFavourites();
    void saveFavourites();
    bool toggleFavourite (const juce::String& key);
    static juce::File getAppDataFolder();
    static juce::File getUserPresetFolder();

    // Mutate: randomise trajectory, space and motion; locked knobs keep their values.
    void mutate (bool notify);

    // The message-thread work of the 30 Hz timer, for callers that run no message loop.
    void runHousekeeping();

    // Members, in the order of construction. The editor reads them on the message thread.
    juce::AudioProcessorValueTreeState parameters;
    std::vector<FactoryPreset> factoryPresets;
    std::set<juce::String> favourites;
    int presetIndex = 0;
    bool isUserPreset = false;
    juce::String userPresetName;
    std::atomic<bool> presetModified { false };
    std::atomic<bool> suppressModified { false };
    SpatialEngine engine;
    KnobLfoBank lfoBank { 48000.0 };
    MidiMappingTable midiTable;
    EngineReadout readout;
    std::array<bool, numKnobSlots> knobLocks {};
    std::atomic<bool> midiActivity { false };
    std::atomic<int> stateVersion { 0 };
    juce::Random random;
    // A host's modulation of the continuous parameters (CLAP), added to each block's snapshot.
    HostModulation hostModulation;

private:
    void timerCallback() override;

    struct RawParameters
    {
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* sync = nullptr;
        std::atomic<float>* syncRate = nullptr;
        std::atomic<float>* freeHz = nullptr;
        std::atomic<float>* radius = nullptr;
        std::atomic<float>* depth = nullptr;
        std::atomic<float>* doppler = nullptr;
        std::atomic<float>* air = nullptr;
        std::atomic<float>* monoBassHz = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* dualMode = nullptr;
        std::atomic<float>* reverseDir = nullptr;
        std::atomic<float>* reactOn = nullptr;
        std::atomic<float>* manualX = nullptr;
        std::atomic<float>* manualY = nullptr;
        std::atomic<float>* bypass = nullptr;
    };
    RawParameters raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviAudioProcessor)
};

} // namespace Tavi
