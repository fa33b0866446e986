#include "Vst3TestHost.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace Tavi::Testing;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (ch, i)))
                    return false;
        return true;
    }

    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
    {
        float worst = 0.0f;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = from; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return worst;
    }

    // Runs the message loop for a while, so timers (the host's parameter dispatch, the
    // editor's refresh) get their turn.
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        } while (juce::Time::getMillisecondCounter() < end);
    }
} // namespace

TEST (Vst3HostMatrix, EveryProgramSelectsAndRendersLikeTheProcessorItself)
{
    const auto bank = Tavi::makeFactoryBank();
    for (int program = 0; program < (int) bank.size(); ++program)
    {
        SCOPED_TRACE (bank[(size_t) program].name);
        auto instance = loadTaviVst3 (rate, blockSize);
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (instance->getNumPrograms(), (int) bank.size());
        EXPECT_EQ (instance->getProgramName (program), bank[(size_t) program].name);

        instance->setCurrentProgram (program);
        EXPECT_EQ (instance->getCurrentProgram(), program);

        Tavi::TaviAudioProcessor local;
        local.presets.loadFactoryPreset (program, false);

        const auto input = makeTestSignal ((int) rate / 4, rate, program);
        auto hosted = input;
        auto direct = input;
        instance->prepareToPlay (rate, blockSize);
        local.prepareToPlay (rate, blockSize);
        renderInBlocks (*instance, hosted, blockSize);
        renderInBlocks (local, direct, blockSize);

        EXPECT_TRUE (allFinite (hosted));
        EXPECT_LT (hosted.getMagnitude (0, hosted.getNumSamples()), 1.02f);
        EXPECT_EQ (maxDifference (hosted, direct), 0.0f) << "the host's program change loads the preset";
        instance->releaseResources();
    }
}

TEST (Vst3HostMatrix, HostAutomationReachesTheRenderer)
{
    auto instance = loadTaviVst3 (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, blockSize);

    const auto input = makeTestSignal ((int) rate, rate);
    auto processed = input;
    renderInBlocks (*instance, processed, blockSize);
    ASSERT_GT (maxDifference (processed, input, (int) rate / 2), 0.01f) << "the effect changes the sound";

    // Automate bypass on: after the 15 ms cross-fade the output is the input exactly.
    auto* bypass = instance->getParameters()[15];
    ASSERT_EQ (bypass->getName (100), "Bypass");
    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (1.0f);
    bypass->endChangeGesture();

    auto bypassed = input;
    renderInBlocks (*instance, bypassed, blockSize);
    EXPECT_EQ (maxDifference (bypassed, input, blockSize * 2), 0.0f);

    bypass->setValueNotifyingHost (0.0f);
    auto active = input;
    renderInBlocks (*instance, active, blockSize);
    EXPECT_GT (maxDifference (active, input, (int) rate / 2), 0.01f);
    instance->releaseResources();
}

TEST (Vst3HostMatrix, StateSavedInOneInstanceRendersTheSameInAnother)
{
    auto first = loadTaviVst3 (rate, blockSize);
    auto second = loadTaviVst3 (rate, blockSize);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Set up while stopped: the edit controller hands each change to the processor at once.
    first->setCurrentProgram (12);
    first->getParameters()[6]->setValueNotifyingHost (0.9f); // Doppler
    first->getParameters()[13]->setValueNotifyingHost (0.2f); // Position X
    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    const auto input = makeTestSignal ((int) rate, rate);
    auto a = input;
    auto b = input;
    for (auto* p : { first.get(), second.get() })
        p->prepareToPlay (rate, blockSize);
    renderInBlocks (*first, a, blockSize);
    renderInBlocks (*second, b, blockSize);
    EXPECT_EQ (maxDifference (a, b), 0.0f);
    EXPECT_GT (maxDifference (a, input, (int) rate / 2), 0.01f);

    const auto pluginState = componentState (*first);
    Tavi::TaviAudioProcessor local;
    local.setStateInformation (pluginState.getData(), (int) pluginState.getSize());
    EXPECT_EQ (local.presets.getIdentity().presetIndex, 12);
    EXPECT_NEAR (local.makeEngineSettings().doppler, 0.9f, 1e-6f);
    EXPECT_NEAR (local.makeEngineSettings().manualX, -0.6f, 1e-6f);
}

TEST (Vst3HostMatrix, EditorOpensResizesAndClosesFiftyTimes)
{
    auto instance = loadTaviVst3 (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (rate, blockSize);

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;

        juce::Component window;
        window.setOpaque (true);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        pumpMessages (20);

        if (round == 0)
        {
            EXPECT_EQ (editor->getWidth(), 780);
            EXPECT_EQ (editor->getHeight(), 610);
        }
        const int w = 700 + (round * 17) % 341;
        const int h = 550 + (round * 13) % 271;
        editor->setSize (w, h);
        window.setSize (w, h);
        pumpMessages (10);

        auto buffer = makeTestSignal (blockSize * 2, rate, round);
        renderInBlocks (*instance, buffer, blockSize);

        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        pumpMessages (5);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
    instance->releaseResources();
}
