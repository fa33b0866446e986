/*
 * Connects the host to the spatial engine. Each block hands its MIDI to the mapping table, evens
 * out the channels, reads the transport, takes a snapshot of the parameters, adds host and LFO
 * modulation to a copy and runs the engine on it. MIDI also raises a flag, and the timer later
 * dispatches the pending actions outside the audio callback. Presets, MIDI and Mutate change
 * parameters through the writer methods, which either notify the host or set the value silently.
 */
#include "plugin/TaviAudioProcessor.h"
#include "editor/TaviAudioProcessorEditor.h"
#include "plugin/HostTransport.h"

#include <cmath>

namespace Tavi
{

TaviAudioProcessor::TaviAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, parameterStateType, createParameterLayout())
{
    // The LFO slots start with those of the first factory preset; an empty bank leaves them as
    // constructed.
    if (const auto& bank = presets.getFactoryBank(); ! bank.empty())
        for (int slot = 0; slot < numKnobSlots; ++slot)
            lfoBank.setSlot (slot, bank.front().lfos[(size_t) slot]);

    midiTable.onPreviousPreset = [this] { presets.loadAdjacentFactoryPreset (-1, true); };
    midiTable.onNextPreset = [this] { presets.loadAdjacentFactoryPreset (1, true); };
    midiTable.onMutate = [this] { mutate (true); };

    for (const auto* id : listenedParameterIds)
        parameters.addParameterListener (id, this);

    // Without a message manager no loop would drive the timer, so such a caller has to call
    // runHousekeeping() itself.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimerHz (30);
}

TaviAudioProcessor::~TaviAudioProcessor()
{
    // Timer and listeners go first, so that neither calls into members that are being destroyed.
    stopTimer();
    for (const auto* id : listenedParameterIds)
        parameters.removeParameterListener (id, this);
}

void TaviAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const double supported = SupportedSampleRate::nearestTo (sampleRate);
    if (supported != sampleRate)
        juce::Logger::writeToLog ("Tavi: the host's sample rate of " + juce::String (sampleRate) + " Hz is outside "
                                  "8000 Hz ... 384 kHz; running at " + juce::String (supported) + " Hz");

    engine.prepare (supported);
    // Follows engine.prepare(), because it hands the engine a set made for this rate.
    hrtf.prepare (supported);
    lfoBank.setSampleRate (supported);
    lfoBank.resetPhases();
}

void TaviAudioProcessor::releaseResources()
{
    engine.reset();
    readout.positions.markJump();
    lfoBank.resetPhases();
}

// Mono input is accepted because processBlock() copies it to the second output channel; the output
// has to be stereo.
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
    // The plug-in produces no MIDI, so the events must not travel on in the host's buffer.
    midi.clear();

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // Channels without an input can hold leftover data from the host.
    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, numSamples);

    // Comes after the clearing above, which would otherwise wipe the copied channel.
    if (numInputs == 1 && numOutputs >= 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // JUCE's play head is meant to be asked from inside the process callback, so its position is
    // read anew for each block.
    const auto transport = readHostTransport (getPlayHead());

    // The unmodulated snapshot is built again only when a parameter has moved.
    if (rawGuard.repair() || ! unmodulatedValid)
    {
        unmodulated = raw.makeEngineSettings();
        unmodulatedValid = true;
    }
    lfoBank.advanceBlock (numSamples, transport.bpm());
    // Modulation goes into a copy, as the cached snapshot serves later blocks too. Added to the
    // cache, a host offset of 0.1 would take a radius of 0.78 to 0.88, then to 0.98 a block later.
    auto settings = unmodulated;
    hostModulation.applyTo (settings);
    lfoBank.applyToSnapshot (settings);

    engine.process (buffer, settings, transport, readout);
}

EngineSettings TaviAudioProcessor::makeEngineSettings() const noexcept
{
    return raw.makeEngineSettings();
}

void TaviAudioProcessor::parameterChanged (const juce::String&, float)
{
    // JUCE calls this on whichever thread moves the parameter, possibly the audio thread, so slow
    // work does not belong here.
    presets.parameterChanged();
}

void TaviAudioProcessor::setParameterPlain (const juce::String& id, float plainValue, bool notify)
{
    // A value that is not a number cannot be clamped into the range: it changes nothing.
    auto* param = parameters.getParameter (id);
    if (param == nullptr || std::isnan (plainValue))
        return;

    // The conversion also brings the value into range and onto its step: a mix of 1.4 becomes 1.0.
    const auto normalised = param->convertTo0to1 (plainValue);
    if (notify)
    {
        // The begin and end calls let a host record the change as one finished edit.
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
        return;
    }

    // setValue() informs neither the host nor the listeners, so the value tree does not update its
    // cell; the lines below do that by hand.
    param->setValue (normalised);
    const auto plain = param->convertFrom0to1 (normalised);
    if (auto* cell = parameters.getRawParameterValue (id))
        cell->store (plain);

    // A silent set does not reach the tree by itself; without this the next saved state would
    // still hold the old value. The tree belongs to the message thread: a host that changes
    // programs from another thread gets the raw cells only.
    const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        if (auto child = parameters.state.getChildWithProperty ("id", id); child.isValid())
            child.setProperty ("value", plain, nullptr);
}

void TaviAudioProcessor::setParameterNormalised (const juce::String& id, float normalised)
{
    if (auto* param = parameters.getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
        param->endChangeGesture();
    }
}

void TaviAudioProcessor::toggleParameter (const juce::String& id)
{
    // Works on the normalised value: above 0.5 counts as on and goes to 0, anything else goes to
    // 1.
    if (auto* param = parameters.getParameter (id))
        setParameterNormalised (id, param->getValue() > 0.5f ? 0.0f : 1.0f);
}

void TaviAudioProcessor::mutate (bool notify)
{
    mutator.mutate (notify);
    // Silent writes do not reach parameterChanged(), so the preset is marked as modified here
    // whatever notify says.
    presets.presetModified = true;
    ++stateVersion;
}

void TaviAudioProcessor::timerCallback()
{
    runHousekeeping();
}

void TaviAudioProcessor::runHousekeeping()
{
    hrtf.collect();
    // The flag is lowered before dispatching, so MIDI that arrives meanwhile raises it again and
    // waits for the next tick. The version moves only if the dispatch returns true.
    if (midiActivity.exchange (false) && midiTable.dispatchPending (*this))
        ++stateVersion;
}

juce::AudioProcessorEditor* TaviAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new TaviAudioProcessorEditor (*this);
}

int TaviAudioProcessor::getNumPrograms()
{
    return (int) presets.getFactoryBank().size();
}

int TaviAudioProcessor::getCurrentProgram()
{
    return presets.getIdentity().presetIndex;
}

void TaviAudioProcessor::setCurrentProgram (int index)
{
    presets.loadFactoryPreset (index, false);
    readout.positions.markJump();
}

const juce::String TaviAudioProcessor::getProgramName (int index)
{
    return presets.getFactoryPresetName (index);
}

} // namespace Tavi

// JUCE's plug-in wrapper calls this for each new instance and owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Tavi::TaviAudioProcessor();
}
