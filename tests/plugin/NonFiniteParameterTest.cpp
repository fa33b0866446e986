/*
 * Feeds NaN and both infinities in at three depths and expects finite audio each time: straight
 * into a parameter's raw value cell, through the parameter's own setters, and into the settings
 * and transport handed to a bare engine. The first two use a Rig, a processor already running on
 * noise, whose block() reports whether the output stayed finite and whose stateProblems() searches
 * the saved state. A further block follows each bad value, because a NaN that reached a filter or
 * delay could keep sounding after its source is gone.
 */
#include "plugin/TaviAudioProcessor.h"
#include "support/FiniteState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tavi::Testing
{
namespace
{

constexpr int blockSize = 256;

const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

// A playing processor with noise at its input; each block is checked for finite output.
struct Rig
{
    // Eight blocks run first, so a test starts from a processor in motion with its previous values
    // established; a failure here means the trouble was there before any bad value was written.
    Rig()
    {
        processor.setParameterPlain ("dualMode", 1.0f, false);
        processor.prepareToPlay (48000.0, blockSize);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (block());
    }

    // One block; whether its output is finite.
    bool block()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    std::string stateProblems()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return nonFiniteStateValues (state.getData(), state.getSize());
    }

    TaviAudioProcessor processor;
    juce::Random random { 5 };
};

// Storing into the cell bypasses the parameter's setters, so only processBlock() can put the value
// right. Comparing with the value read beforehand is strict: a NaN left in the cell equals
// nothing, itself included, and fails.
TEST (NonFiniteParameters, ARawValueThatIsNotFiniteIsTakenAsThePreviousOne)
{
    for (const auto* id : allParameterIds)
        for (const float bad : nonFinite)
        {
            SCOPED_TRACE (std::string (id) + " = " + std::to_string (bad));
            Rig rig;
            auto* cell = rig.processor.parameters.getRawParameterValue (id);
            const float before = cell->load();

            cell->store (bad);
            EXPECT_TRUE (rig.block()) << "finite output in the same block";
            EXPECT_EQ (cell->load(), before) << "the cell holds its previous value again";
            EXPECT_TRUE (rig.block());
            EXPECT_EQ (rig.stateProblems(), "");

            // Written where no block repairs it, it is still not saved.
            cell->store (bad);
            // No block runs between the store and the save, so writing the state has to cope with
            // the bad cell by itself.
            EXPECT_EQ (rig.stateProblems(), "");
        }
}

// Both ways in are tried, with and without notifying the host. The value is refused at once, so
// getValue() is compared before any block has run.
TEST (NonFiniteParameters, AParameterRefusesAValueThatIsNotFinite)
{
    for (const auto* id : allParameterIds)
        for (const float bad : nonFinite)
        {
            SCOPED_TRACE (std::string (id) + " = " + std::to_string (bad));
            Rig rig;
            auto* parameter = rig.processor.parameters.getParameter (id);
            const float before = parameter->getValue();

            parameter->setValueNotifyingHost (bad);
            EXPECT_EQ (parameter->getValue(), before);
            parameter->setValue (bad);
            EXPECT_EQ (parameter->getValue(), before);
            EXPECT_TRUE (rig.block());
            EXPECT_EQ (rig.stateProblems(), "");

            // A finite value afterwards is taken as usual (one that moves every default, a
            // two-label choice's too).
            parameter->setValueNotifyingHost (0.63f);
            // For example syncRate: 0.63 * 8 = 5.04 snaps to choice 5, while its default is 6.
            EXPECT_NE (parameter->getValue(), before);
            EXPECT_TRUE (rig.block());
            // The cell holds the plain value and getValue() the normalised one, hence the
            // conversion before comparing.
            EXPECT_EQ (rig.processor.parameters.getRawParameterValue (id)->load(), parameter->convertFrom0to1 (parameter->getValue()));
        }
}

TEST (NonFiniteParameters, TheEngineKeepsTheLastFiniteSetting)
{
    // A snapshot value that is not finite (past the parameters, as a modulation could make
    // it), or a transport that is not: the engine renders on with the last finite values.
    SpatialEngine engine;
    engine.prepare (48000.0);
    EngineReadout readout;
    EngineSettings settings;
    settings.dualMode = true;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (9);
    // Reads settings by reference, so a field changed between calls takes effect in the next one.
    // The result covers the samples and also the source position in the readout, which could turn
    // non-finite while the audio still looks right.
    const auto render = [&] (double bpm = 120.0, double ppq = 1.0) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        engine.process (buffer, settings, Transport { bpm, true, ppq }, readout);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return std::isfinite (EngineReadout::load (readout.sourceX)) && std::isfinite (EngineReadout::load (readout.sourceY));
    };

    for (auto field : { &EngineSettings::freeHz, &EngineSettings::radius, &EngineSettings::depth, &EngineSettings::doppler,
                        &EngineSettings::air, &EngineSettings::monoBassHz, &EngineSettings::mix, &EngineSettings::manualX,
                        &EngineSettings::manualY })
        for (const float bad : nonFinite)
        {
            // The good value goes back before the next pass, so one field at a time is bad, and
            // the second render shows that the engine recovered.
            const float good = settings.*field;
            settings.*field = bad;
            EXPECT_TRUE (render());
            settings.*field = good;
            EXPECT_TRUE (render());
        }
    EXPECT_TRUE (render (std::nan (""), std::nan ("")));
    EXPECT_TRUE (render (INFINITY, -INFINITY));
    EXPECT_TRUE (render());
}

} // namespace
} // namespace Tavi::Testing
