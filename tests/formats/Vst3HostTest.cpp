#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ModuleOf.h"

#include <set>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
    // Loads the built Tavi.vst3 through JUCE's own VST3 hosting, as a host would.
    class Vst3Host : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, TAVI_VST3_PATH);
            ASSERT_EQ (found.size(), 1) << "no plug-in found in " << TAVI_VST3_PATH;
            description = *found[0];

            juce::String error;
            instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
            ASSERT_NE (instance, nullptr) << error;
        }

        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    const char* const expectedNames[] { "Motion Mode", "Tempo Sync", "Sync Rate", "Free Rate", "Radius", "3D Depth",
                                        "Doppler", "Distance Air", "Mono Bass", "Mix", "Dual Mirror",
                                        "Reverse Direction", "Audio Reactive", "Position X", "Position Y", "Bypass",
                                        "Head Model" };
} // namespace

TEST_F (Vst3Host, DescriptionMatchesTheModule)
{
    EXPECT_EQ (description.name, "Tavi");
    EXPECT_EQ (description.manufacturerName, "Tobrel Audio");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Host, ParametersInOrderWithNamesAndLabels)
{
    const auto& params = instance->getParameters();
    constexpr int numNames = (int) std::size (expectedNames);
    ASSERT_GE (params.size(), numNames);
    for (int i = 0; i < numNames; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), expectedNames[i]) << i;
        const bool isHz = (i == 3 || i == 8);
        EXPECT_EQ (params[i]->getLabel(), isHz ? "Hz" : "") << i;
        EXPECT_TRUE (params[i]->isAutomatable()) << i;
    }
    // Whatever follows ours belongs to the wrapper (its bypass and program switches).
    for (int i = numNames; i < params.size(); ++i)
        EXPECT_NE (params[i]->getName (100), "") << i;
}

TEST_F (Vst3Host, ProcessesABlockAndKeepsItFinite)
{
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin ((float) i * 0.05f + (float) ch));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 10);
    for (int block = 0; block < 8; ++block)
        instance->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
    instance->releaseResources();
}

TEST_F (Vst3Host, StateRoundTripsBetweenInstances)
{
    auto& params = instance->getParameters();
    params[4]->setValueNotifyingHost (0.125f); // Radius
    params[11]->setValueNotifyingHost (1.0f);  // Reverse Direction

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    juce::VST3PluginFormat format;
    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    EXPECT_NE (second->getParameters()[4]->getValue(), 0.125f);
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (second->getParameters()[4]->getValue(), 0.125f, 1e-6f);
    EXPECT_EQ (second->getParameters()[11]->getValue(), 1.0f);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
}

TEST_F (Vst3Host, ProgramListIsTheFactoryBank)
{
    ASSERT_GE (instance->getNumPrograms(), 1);
    EXPECT_EQ (instance->getProgramName (0), "Celestial 360 Orbit");
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

TEST_F (Vst3Host, ProcessCallsOfThePlugInAllocateNothing)
{
    // The counter sees every heap call of this thread; each call's code address tells whether
    // the plug-in module made it or the hosting side did. Only the plug-in's part must be zero.
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto& params = instance->getParameters();
    const std::string plugInModule = "Tavi.vst3";
    int plugInHeapCalls = 0, hostHeapCalls = 0, plugInLockCalls = 0;

    for (int block = 0; block < 64; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin ((float) (block * 512 + i) * 0.01f + (float) ch));
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), block % 512);
        if (block % 8 == 0)
            params[(block / 8) % 15]->setValueNotifyingHost ((float) (block % 16) / 15.0f); // host automation

        std::vector<const void*> heapCallers, lockCallers;
        {
            Tavi::Testing::ScopedAllocationCounter allocationCounter;
            Tavi::Testing::ScopedLockCounter lockCounter;
            instance->processBlock (buffer, midi);
            heapCallers = allocationCounter.getCallers();
            lockCallers = lockCounter.getCallers();
        }
        const int inPlugIn = Tavi::Testing::countInModule (heapCallers, plugInModule);
        plugInHeapCalls += inPlugIn;
        hostHeapCalls += (int) heapCallers.size() - inPlugIn;
        plugInLockCalls += Tavi::Testing::countInModule (lockCallers, plugInModule);
    }
    EXPECT_EQ (plugInHeapCalls, 0) << "heap calls made by Tavi.vst3 inside its process calls";

    // For the record: the hosting side's own heap calls, and the framework wrapper's locks
    // (JUCE's VST3 wrapper holds the processor's callback lock around every block and its
    // parameter listener lock while it applies host automation; both uncontended).
    std::cout << "hosting side heap calls in 64 blocks: " << hostHeapCalls
              << "; wrapper lock calls inside Tavi.vst3: " << plugInLockCalls << "\n";
    instance->releaseResources();
}

TEST_F (Vst3Host, AllocationsInsideThePlugInAreAttributedToIt)
{
    // The attribution itself: saving a state allocates inside the module, and is seen there.
    if (! Tavi::Testing::ScopedAllocationCounter::recordsCallers())
        GTEST_SKIP() << "callers are not recorded in this build";
    juce::MemoryBlock state;
    std::vector<const void*> callers;
    {
        Tavi::Testing::ScopedAllocationCounter counter;
        instance->getStateInformation (state);
        callers = counter.getCallers();
    }
    EXPECT_GT (Tavi::Testing::countInModule (callers, "Tavi.vst3"), 0);
}
