/*
 * Drives the processor as a host would, through bus layout, parameters, prepareToPlay and
 * processBlock, and compares the results with fixed expectations. A second group hands
 * readHostTransport a fake play head and checks the tempo, play state and position it reports. No
 * test passes a processor on to the next. Tests that need a setting from the first sample on set
 * it before prepareToPlay; those about change tracking go through setValueNotifyingHost.
 */
#include "plugin/HostTransport.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tavi;

namespace
{
    using Set = juce::AudioChannelSet;

    // A fresh one holds an empty Optional, the case of a host that has a play head but no position
    // to give.
    struct FakePlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    juce::AudioProcessor::BusesLayout layout (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
} // namespace

TEST (ProcessorShell, HostFacingProperties)
{
    TaviAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tavi");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.25);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    ASSERT_NE (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass")) << "the host's bypass is the bypass parameter";
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // Indexes past either end, 99 and -1, give the name of program 0 instead of an empty string.
    EXPECT_EQ (p.getProgramName (99), "Celestial 360 Orbit");
    EXPECT_EQ (p.getProgramName (-1), "Celestial 360 Orbit");
    EXPECT_EQ (p.getProgramName (0), "Celestial 360 Orbit");
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (ProcessorShell, BusLayoutRule)
{
    struct Case { Set in, out; bool accepted; };
    // The output has to be stereo and the input mono or stereo. The last three rows each change
    // one side of the accepted stereo pair, so a failure there points at that side.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
    };
    TaviAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorShell, MonoInputIsCopiedToBothOutputs)
{
    TaviAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
    // Bypassed before prepareToPlay: the exact comparisons below start at sample 0 and leave no
    // room for a fade from the processed signal.
    p.setParameterPlain ("bypass", 1.0f, false);
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random r (7);
    for (int i = 0; i < 256; ++i)
    {
        // Channel 0 stays between -0.5 and 0.5, so a leftover 0.9 from channel 1 cannot pass for
        // the mono signal.
        buffer.setSample (0, i, r.nextFloat() - 0.5f);
        buffer.setSample (1, i, 0.9f); // stale data on the unused input channel
    }
    juce::AudioBuffer<float> input;
    input.makeCopyOf (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i)) << i;
    }
}

TEST (ProcessorShell, MidiIsConsumedAndFlagsActivity)
{
    TaviAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // The empty block comes first, while the flag is still down, so the later true can only come
    // from the controller event.
    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.midiActivity.load());

    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (p.midiActivity.load());
}

TEST (ProcessorShell, ParameterChangesMarkThePresetModifiedExceptBypass)
{
    TaviAudioProcessor p;
    EXPECT_FALSE (p.presets.presetModified.load());
    // Bypass is tried before radius: once radius has raised the flag, a wrong change by bypass
    // would not show.
    auto* bypass = p.parameters.getParameter ("bypass");
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (p.presets.presetModified.load());

    p.presets.suppressModified = true;
    p.parameters.getParameter ("radius")->setValueNotifyingHost (0.2f);
    EXPECT_FALSE (p.presets.presetModified.load());
    p.presets.suppressModified = false;

    p.parameters.getParameter ("radius")->setValueNotifyingHost (0.3f);
    EXPECT_TRUE (p.presets.presetModified.load());
}

TEST (HostTransport, TempoPlayingAndPosition)
{
    using PI = juce::AudioPlayHead::PositionInfo;
    struct Case { const char* what; juce::Optional<double> bpm; bool playing; juce::Optional<double> ppq; double bpmOut, ppqOut; };
    // Tempos from 20 to 300 pass unchanged. Others are replaced, not clamped: 400 gives 120, not
    // 300. A replaced tempo also drops the position to -1.0, even when the host gave 1.0, since
    // beats counted at 400 would run away from an engine playing at 120.
    const Case cases[] {
        { "normal", 140.0, true, 3.5, 140.0, 3.5 },
        { "400 runs as 120 and its position is not followed", 400.0, true, 1.0, 120.0, -1.0 },
        { "lowest accepted", 20.0, false, 0.0, 20.0, 0.0 },
        { "highest accepted", 300.0, false, 0.0, 300.0, 0.0 },
        { "below range", 19.9, false, {}, 120.0, -1.0 },
        { "no tempo, no position", {}, true, {}, 120.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakePlayHead head;
        PI info;
        info.setBpm (c.bpm);
        info.setIsPlaying (c.playing);
        info.setPpqPosition (c.ppq);
        head.position = info;
        const auto t = readHostTransport (&head);
        EXPECT_DOUBLE_EQ (t.bpm(), c.bpmOut);
        EXPECT_EQ (t.isPlaying, c.playing);
        EXPECT_DOUBLE_EQ (t.ppqPosition, c.ppqOut);
    }
}

TEST (HostTransport, NoPlayHeadOrNoPositionMeans120Stopped)
{
    for (bool withHead : { false, true })
    {
        FakePlayHead head; // returns no position
        const auto t = readHostTransport (withHead ? &head : nullptr);
        EXPECT_DOUBLE_EQ (t.bpm(), 120.0);
        EXPECT_FALSE (t.isPlaying);
        EXPECT_DOUBLE_EQ (t.ppqPosition, -1.0);
    }
}

TEST (ProcessorShell, HostProgramChangeFromAnotherThreadIsSaved)
{
    // VST3 hosts on Linux call the processor from their own thread, not the framework's
    // message thread: a silent program load must still reach the saved state.
    TaviAudioProcessor p;
    std::thread hostThread ([&p] { p.setCurrentProgram (12); });
    // Joining at once keeps the two threads from overlapping; the point is the calling thread, not
    // a race. No message loop runs before the save, so a change merely posted for later would be
    // missing from it.
    hostThread.join();
    EXPECT_EQ (p.getCurrentProgram(), 12);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    TaviAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    const auto expected = p.presets.getFactoryBank()[12];
    const auto s = restored.makeEngineSettings();
    EXPECT_EQ (restored.presets.getIdentity().presetIndex, 12);
    EXPECT_FLOAT_EQ (s.radius, expected.settings.radius);
    EXPECT_FLOAT_EQ (s.monoBassHz, expected.settings.monoBassHz);
    EXPECT_EQ (s.dualMode, expected.settings.dualMode);
}

TEST (ProcessorShell, SampleRatesFrom8000HzTo384kHzRunAsThemselves)
{
    struct Log : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    };
    struct Case { double requested, used; };
    // Rates outside 8000 to 384000 move to the nearer end, so 4000 and 0 run at 8000 and 768000 at
    // 384000, with one log line each.
    const Case cases[] {
        { 8000.0, 8000.0 }, { 11025.0, 11025.0 }, { 48000.0, 48000.0 }, { 384000.0, 384000.0 },
        { 4000.0, 8000.0 }, { 0.0, 8000.0 }, { 768000.0, 384000.0 },
    };
    for (const auto& c : cases)
    {
        TaviAudioProcessor p;
        Log log;
        // The logger is installed after p is built, so only lines from prepareToPlay count, and is
        // taken out before log goes out of scope, because JUCE keeps a bare pointer to it.
        juce::Logger::setCurrentLogger (&log);
        p.prepareToPlay (c.requested, 512);
        juce::Logger::setCurrentLogger (nullptr);
        EXPECT_EQ (p.engine.getSampleRate(), c.used) << c.requested;
        EXPECT_EQ (p.lfoBank.getSampleRate(), c.used) << c.requested;
        EXPECT_EQ (log.lines.size(), c.requested == c.used ? 0 : 1) << c.requested;
        if (c.requested != c.used)
            EXPECT_TRUE (log.lines[0].contains (juce::String (c.used))) << log.lines[0];
    }
}

TEST (ProcessorShell, AParameterMovedBetweenBlocksReachesTheNextBlocks)
{
    // The position readout follows Position X in MANUAL mode; between the moves the cells stay
    // put for many blocks, the way a session plays.
    TaviAudioProcessor p;
    p.setParameterPlain ("mode", 5.0f, false); // MANUAL
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // 300 blocks of 32 samples are 9600 samples, 0.2 s at 48 kHz, which gives the position time to
    // settle within the 1e-3 tolerance.
    const auto playThenX = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
        return EngineReadout::load (p.readout.sourceX);
    };
    auto* x = p.parameters.getParameter ("manualX");
    auto* rawX = p.parameters.getRawParameterValue ("manualX");

    EXPECT_NEAR (playThenX (300), 0.0f, 1e-3f);
    for (const float target : { -0.5f, 0.4f, 0.4f, -0.2f })
    {
        x->setValueNotifyingHost (x->convertTo0to1 (target));
        EXPECT_NEAR (playThenX (300), target, 1e-3f) << target;
    }
    // Stored straight into the atomic, past the parameter's range handling and listeners. The last
    // finite value is -0.2; the 0.3 after it shows that one NaN does not block later values.
    rawX->store (std::nanf ("")); // repaired to the last finite value
    EXPECT_NEAR (playThenX (300), -0.2f, 1e-3f);
    rawX->store (0.3f);
    EXPECT_NEAR (playThenX (300), 0.3f, 1e-3f);
}
