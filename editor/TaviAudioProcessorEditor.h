#pragma once

#include "editor/TaviIconButton.h"
#include "editor/TaviKnob.h"
#include "editor/TaviLookAndFeel.h"
#include "editor/TaviRadarComponent.h"
#include "editor/ThemePalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace Tavi
{

class TaviAudioProcessor;

// The plug-in window: header with the preset pill, the radar field and the knob row.
class TaviAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 private juce::Timer
{
public:
    class PresetPillButton;

    explicit TaviAudioProcessorEditor (TaviAudioProcessor& processor);
    ~TaviAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PresetPillButton& getPresetPill() noexcept { return *presetPill; }
    TaviRadarComponent& getRadar() noexcept { return radar; }

private:
    void timerCallback() override;
    void refreshControls();
    void refreshKnobDecorations();
    void setParameter (const char* parameterID, float plainValue);

    TaviAudioProcessor& processor;
    Theme::TaviLookAndFeel lookAndFeel;
    std::unique_ptr<PresetPillButton> presetPill;
    Theme::TaviIconButton mutateButton { "Mutate", Theme::TaviIconButton::dice, Theme::accent };
    TaviRadarComponent radar;
    std::unique_ptr<Theme::TaviKnob> speedSyncKnob, speedFreeKnob, radiusKnob, depthKnob, dopplerKnob, airKnob,
        monoBassKnob, mixKnob;
    juce::Rectangle<int> logoBounds, knobRowBounds;
    bool lastSync = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviAudioProcessorEditor)
};

} // namespace Tavi
