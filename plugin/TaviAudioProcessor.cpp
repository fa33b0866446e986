#include "plugin/TaviAudioProcessor.h"
#include "editor/TaviAudioProcessorEditor.h"
#include "plugin/HostTransport.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

namespace
{
    std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        auto* p = state.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    }

    float loadRaw (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
    int roundedRaw (const std::atomic<float>* p) noexcept { return (int) std::lround (loadRaw (p)); }
    bool switchRaw (const std::atomic<float>* p) noexcept { return loadRaw (p) > 0.5f; }

} // namespace

TaviAudioProcessor::TaviAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TaviState", createParameterLayout()),
      factoryPresets (makeFactoryBank())
{
    raw.mode = rawValue (parameters, ParamIDs::mode);
    raw.sync = rawValue (parameters, ParamIDs::sync);
    raw.syncRate = rawValue (parameters, ParamIDs::syncRate);
    raw.freeHz = rawValue (parameters, ParamIDs::freeHz);
    raw.radius = rawValue (parameters, ParamIDs::radius);
    raw.depth = rawValue (parameters, ParamIDs::depth);
    raw.doppler = rawValue (parameters, ParamIDs::doppler);
    raw.air = rawValue (parameters, ParamIDs::air);
    raw.monoBassHz = rawValue (parameters, ParamIDs::monoBassHz);
    raw.mix = rawValue (parameters, ParamIDs::mix);
    raw.dualMode = rawValue (parameters, ParamIDs::dualMode);
    raw.reverseDir = rawValue (parameters, ParamIDs::reverseDir);
    raw.reactOn = rawValue (parameters, ParamIDs::reactOn);
    raw.manualX = rawValue (parameters, ParamIDs::manualX);
    raw.manualY = rawValue (parameters, ParamIDs::manualY);
    raw.bypass = rawValue (parameters, ParamIDs::bypass);

    if (! factoryPresets.empty())
        for (int slot = 0; slot < numKnobSlots; ++slot)
            lfoBank.setSlot (slot, factoryPresets.front().lfos[(size_t) slot]);

    for (const auto* id : listenedParameterIds)
        parameters.addParameterListener (id, this);

    loadFavourites();

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}

TaviAudioProcessor::~TaviAudioProcessor()
{
    stopTimer();
    for (const auto* id : listenedParameterIds)
        parameters.removeParameterListener (id, this);
}

void TaviAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    lfoBank.setSampleRate (sampleRate > 8000.0 ? sampleRate : 48000.0);
    lfoBank.resetPhases();
}

void TaviAudioProcessor::releaseResources()
{
    engine.reset();
    readout.positions.markJump();
    lfoBank.resetPhases();
}

bool TaviAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono());
}

void TaviAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    if (! midi.isEmpty())
    {
        midiTable.processMidiBuffer (midi);
        midiActivity.store (true);
    }
    midi.clear();

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numInputs == 1 && numOutputs >= 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const auto transport = HostTransport::read (getPlayHead());

    lfoBank.advanceBlock (numSamples, transport.bpm);
    auto settings = makeEngineSettings();
    lfoBank.applyToSnapshot (settings);

    engine.process (buffer, settings, transport.bpm, transport.isPlaying, transport.ppqPosition, readout);
}

EngineSettings TaviAudioProcessor::makeEngineSettings() const noexcept
{
    EngineSettings s;
    s.mode = roundedRaw (raw.mode);
    s.sync = switchRaw (raw.sync);
    s.syncRate = roundedRaw (raw.syncRate);
    s.freeHz = loadRaw (raw.freeHz);
    s.radius = loadRaw (raw.radius);
    s.depth = loadRaw (raw.depth);
    s.doppler = loadRaw (raw.doppler);
    s.air = loadRaw (raw.air);
    s.monoBassHz = loadRaw (raw.monoBassHz);
    s.mix = loadRaw (raw.mix);
    s.dualMode = switchRaw (raw.dualMode);
    s.reverseDir = switchRaw (raw.reverseDir);
    s.reactOn = switchRaw (raw.reactOn);
    s.manualX = loadRaw (raw.manualX);
    s.manualY = loadRaw (raw.manualY);
    s.bypass = switchRaw (raw.bypass);
    return s;
}

void TaviAudioProcessor::parameterChanged (const juce::String&, float)
{
    if (! suppressModified.load())
        presetModified.store (true);
}

void TaviAudioProcessor::timerCallback()
{
    runHousekeeping();
}

void TaviAudioProcessor::runHousekeeping()
{
    midiTable.dispatchPending (*this);
}

juce::AudioProcessorEditor* TaviAudioProcessor::createEditor()
{
    return new TaviAudioProcessorEditor (*this);
}

int TaviAudioProcessor::getNumPrograms()
{
    return (int) factoryPresets.size();
}

int TaviAudioProcessor::getCurrentProgram()
{
    return presetIndex;
}

void TaviAudioProcessor::setCurrentProgram (int index)
{
    loadFactoryPreset (index, false);
    readout.positions.markJump();
}

const juce::String TaviAudioProcessor::getProgramName (int index)
{
    return factoryPresetName (factoryPresets, index);
}

} // namespace Tavi

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Tavi::TaviAudioProcessor();
}
