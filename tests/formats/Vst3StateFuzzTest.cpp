#include "params/ParameterTable.h"
#include "formats/Vst3TestHost.h"

#include <thread>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // What a validating host fuzzes: every automatable parameter but the bypass, the program
    // switch included.
    std::vector<juce::AudioProcessorParameter*> fuzzedParameters (juce::AudioPluginInstance& instance)
    {
        std::vector<juce::AudioProcessorParameter*> result;
        for (auto* p : instance.getParameters())
            if (p->isAutomatable() && p != instance.getBypassParameter())
                result.push_back (p);
        return result;
    }

    // The host's message loop for a while: its parameter dispatcher hands values set from other
    // threads to the edit controller on a timer.
    void runMessageLoop (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        }
    }

    void fuzzFromAnotherThread (const std::vector<juce::AudioProcessorParameter*>& params, juce::int64 seed)
    {
        std::thread fuzzer ([&params, seed]
        {
            juce::Random random (seed);
            for (int round = 0; round < 5; ++round)
                for (auto* p : params)
                    p->setValue (random.nextFloat());
        });
        fuzzer.join();
        runMessageLoop (40);
    }

    // The value as the plug-in reads it: the step of a discrete parameter, else the value itself.
    bool sameValue (const juce::AudioProcessorParameter& p, float a, float b)
    {
        const int steps = p.getNumSteps();
        if (p.isDiscrete() && steps > 1)
            return juce::roundToInt (a * (float) (steps - 1)) == juce::roundToInt (b * (float) (steps - 1));
        return std::abs (a - b) <= 0.002f;
    }
} // namespace

TEST (Vst3StateFuzz, EveryHostVisibleValueComesBackAfterFuzzingFromAnotherThread)
{
    auto instance = Tavi::Testing::loadTaviVst3();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto params = fuzzedParameters (*instance);
    ASSERT_EQ (params.size(), (size_t) Tavi::numParameters) << "the parameters besides the bypass, and the program switch";

    for (juce::int64 seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        fuzzFromAnotherThread (params, seed);

        std::vector<float> saved;
        for (auto* p : params)
            saved.push_back (p->getValue());
        juce::MemoryBlock state;
        instance->getStateInformation (state);

        fuzzFromAnotherThread (params, seed + 100);
        instance->setStateInformation (state.getData(), (int) state.getSize());

        for (size_t i = 0; i < params.size(); ++i)
        {
            // The program switch's own text rounds its value, while the program it selects is the
            // value truncated (JUCE's wrapper): compare the program selected.
            if (params[i]->getName (100) == "Program")
                EXPECT_EQ (instance->getCurrentProgram(),
                           std::min (instance->getNumPrograms() - 1, (int) (saved[i] * (float) instance->getNumPrograms())));
            else
                EXPECT_TRUE (sameValue (*params[i], params[i]->getValue(), saved[i]))
                    << params[i]->getName (100) << ": saved " << saved[i] << ", restored " << params[i]->getValue();
        }

        // The validator's own procedure: one parameter at a time set at random and the state
        // restored, within 0.1; then the state saved again is the state restored.
        juce::Random random (seed);
        for (auto* p : params)
        {
            const auto before = p->getValue();
            p->setValue (random.nextFloat());
            instance->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_NEAR (p->getValue(), before, 0.1f) << p->getName (100) << " not restored";
        }
        juce::MemoryBlock again;
        instance->getStateInformation (again);
        EXPECT_TRUE (again == state) << "the state saved after restoring differs from the one restored";
    }
    instance->releaseResources();
}
