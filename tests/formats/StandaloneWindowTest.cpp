// The Standalone's own window (the framework's standalone holder and window, as the app runs
// them) with its editor open. The Standalone has no program list: what changes the preset from
// outside the editor there is its Options menu, which loads a saved state into the processor
// ("Load a saved state...") or re-creates the plug-in ("Reset to default state").

#include "editor/PresetPillButton.h"
#include "editor/TaviAudioProcessorEditor.h"
#include "params/ParameterTable.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace Tavi;

namespace
{
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    TaviAudioProcessorEditor* editorIn (juce::Component& c)
    {
        if (auto* editor = dynamic_cast<TaviAudioProcessorEditor*> (&c))
            return editor;
        for (auto* child : c.getChildren())
            if (auto* editor = editorIn (*child))
                return editor;
        return nullptr;
    }

    float plain (juce::AudioProcessor& p, const char* id)
    {
        return dynamic_cast<TaviAudioProcessor&> (p).parameters.getRawParameterValue (id)->load();
    }

    // Every knob of the open editor shows the processor's value.
    void expectKnobsShowTheProcessor (TaviAudioProcessorEditor& editor, juce::AudioProcessor& processor)
    {
        for (int slot = 0; slot < 7; ++slot)
        {
            auto& knob = editor.getKnobForSlot (slot);
            const auto id = slot == 0 ? (plain (processor, ParamIDs::sync) > 0.5f ? ParamIDs::syncRate : ParamIDs::freeHz)
                                      : std::array { "", ParamIDs::radius, ParamIDs::depth, ParamIDs::doppler, ParamIDs::air,
                                                     ParamIDs::monoBassHz, ParamIDs::mix }[(size_t) slot];
            EXPECT_NEAR (knob.getSlider().getValue(), plain (processor, id), 1e-4) << knob.getLabel();
        }
    }
} // namespace

TEST (StandaloneWindow, ALoadedStateRefreshesTheOpenEditorWithinAFewFrames)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    juce::StandaloneFilterWindow window ("Tavi", juce::Colours::black, nullptr, false);
    window.setVisible (true);
    pumpMessages (200);
    auto* processor = window.getAudioProcessor();
    ASSERT_NE (processor, nullptr);

    for (const int program : { 24, 7, 33 })
    {
        SCOPED_TRACE (program);
        TaviAudioProcessor saved;
        saved.presets.loadFactoryPreset (program, true);
        juce::MemoryBlock state;
        saved.getStateInformation (state);

        auto* editor = editorIn (window);
        ASSERT_NE (editor, nullptr);
        processor->setStateInformation (state.getData(), (int) state.getSize()); // what the loaded file does
        pumpMessages (250); // a few of the editor's frames, with room for a slow sanitized build
        EXPECT_EQ (editor->getPresetPill().getPresetName(), processor->getProgramName (program));
        expectKnobsShowTheProcessor (*editor, *processor);
        EXPECT_NEAR (plain (*processor, ParamIDs::radius), plain (saved, ParamIDs::radius), 1e-6);
    }

    window.resetToDefaultState();
    pumpMessages (100);
    auto* editor = editorIn (window);
    ASSERT_NE (editor, nullptr);
    expectKnobsShowTheProcessor (*editor, *window.getAudioProcessor());
}
