#include "editor/TaviAudioProcessorEditor.h"
#include "editor/PresetPillButton.h"
#include "editor/ThemeLogo.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"
#include "engine/SyncRateTable.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

namespace
{
    juce::String syncRateText (float v) { return syncRateLabels[(size_t) juce::jlimit (0, numSyncRates - 1, juce::roundToInt (v))]; }
    juce::String freeRateText (float v) { return juce::String (v, v < 1.0f ? 2 : 1) + " Hz"; }
    juce::String monoBassText (float v) { return v < 35.0f ? juce::String ("OFF") : juce::String (juce::roundToInt (v)) + " Hz"; }
} // namespace

TaviAudioProcessorEditor::TaviAudioProcessorEditor (TaviAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), presetPill (std::make_unique<PresetPillButton>())
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    auto& pill = *presetPill;
    pill.onFavouriteClicked = [this]
    {
        if (processor.presetModified.load())
        {
            if (processor.saveAsNewUserPreset (true).isNotEmpty())
            {
                refreshControls();
                presetPill->startSavedFlash();
            }
        }
        else if (const auto key = processor.getCurrentPresetKey(); key.isNotEmpty())
        {
            processor.toggleFavourite (key);
            refreshControls();
        }
    };
    pill.onSaveClicked = [this]
    {
        if (! processor.isUserPreset)
            presetPill->beginNameEntry (processor.suggestUserPresetName());
        else if (processor.saveUserPreset (processor.getCurrentPresetName()))
        {
            refreshControls();
            presetPill->startSavedFlash();
        }
    };
    pill.onNameCommitted = [this] (const juce::String& name)
    {
        if (processor.saveUserPreset (name))
        {
            refreshControls();
            presetPill->startSavedFlash();
            grabKeyboardFocus();
        }
    };
    addAndMakeVisible (pill);

    mutateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    mutateButton.setWantsKeyboardFocus (false);
    mutateButton.setTooltip ("Mutate spatial trajectory, space, and motion (respects locked knobs)");
    mutateButton.onClick = [this]
    {
        processor.mutate (true);
        radar.clearTrail();
        refreshControls();
        refreshKnobDecorations();
    };
    addAndMakeVisible (mutateButton);

    radar.onPositionChanged = [this] (float x, float y)
    {
        setParameter (ParamIDs::manualX, x);
        setParameter (ParamIDs::manualY, y);
    };
    radar.onDoubleClick = [this]
    {
        setParameter (ParamIDs::manualX, 0.0f);
        setParameter (ParamIDs::manualY, 0.65f);
        radar.clearTrail();
    };
    addAndMakeVisible (radar);

    auto& state = processor.parameters;
    speedSyncKnob = std::make_unique<Theme::TaviKnob> ("SPEED", state, ParamIDs::syncRate, syncRateText);
    speedFreeKnob = std::make_unique<Theme::TaviKnob> ("SPEED", state, ParamIDs::freeHz, freeRateText);
    radiusKnob = std::make_unique<Theme::TaviKnob> ("RADIUS", state, ParamIDs::radius);
    depthKnob = std::make_unique<Theme::TaviKnob> ("3D DEPTH", state, ParamIDs::depth);
    dopplerKnob = std::make_unique<Theme::TaviKnob> ("DOPPLER", state, ParamIDs::doppler);
    airKnob = std::make_unique<Theme::TaviKnob> ("AIR", state, ParamIDs::air);
    monoBassKnob = std::make_unique<Theme::TaviKnob> ("MONO BASS", state, ParamIDs::monoBassHz, monoBassText);
    mixKnob = std::make_unique<Theme::TaviKnob> ("MIX", state, ParamIDs::mix);

    const std::array<Theme::TaviKnob*, 8> knobs { speedSyncKnob.get(), speedFreeKnob.get(), radiusKnob.get(), depthKnob.get(),
                                                  dopplerKnob.get(), airKnob.get(), monoBassKnob.get(), mixKnob.get() };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const int slot = std::max (0, (int) i - 1);
        knobs[i]->onLockToggled = [this, slot] (bool locked)
        {
            processor.knobLocks[(size_t) slot] = locked;
            if (slot == 0)
            {
                speedSyncKnob->setLocked (locked);
                speedFreeKnob->setLocked (locked);
            }
        };
        addChildComponent (*knobs[i]);
    }
    for (auto* knob : { radiusKnob.get(), depthKnob.get(), dopplerKnob.get(), airKnob.get(), monoBassKnob.get(), mixKnob.get() })
        knob->setVisible (true);
    lastSync = ! processor.makeEngineSettings().sync; // forces the first refresh to pick a SPEED knob

    refreshControls();
    refreshKnobDecorations();

    setResizable (true, true);
    setResizeLimits (700, 550, 1040, 820);
    setSize (780, 610);
    startTimerHz (60);
}

TaviAudioProcessorEditor::~TaviAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void TaviAudioProcessorEditor::setParameter (const char* parameterID, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

void TaviAudioProcessorEditor::refreshControls()
{
    const auto settings = processor.makeEngineSettings();
    const auto key = processor.getCurrentPresetKey();
    const bool favourite = key.isNotEmpty() && processor.favourites.count (key) > 0;
    presetPill->setPresetState (processor.getCurrentPresetName(), favourite, processor.presetModified.load(), processor.isUserPreset);

    if (settings.sync != lastSync)
    {
        lastSync = settings.sync;
        speedSyncKnob->setVisible (lastSync);
        speedFreeKnob->setVisible (! lastSync);
    }
}

void TaviAudioProcessorEditor::refreshKnobDecorations()
{
    const std::array<std::pair<Theme::TaviKnob*, int>, 8> knobs { { { speedSyncKnob.get(), 0 }, { speedFreeKnob.get(), 0 },
                                                                    { radiusKnob.get(), 1 }, { depthKnob.get(), 2 },
                                                                    { dopplerKnob.get(), 3 }, { airKnob.get(), 4 },
                                                                    { monoBassKnob.get(), 5 }, { mixKnob.get(), 6 } } };
    for (auto [knob, slot] : knobs)
    {
        const auto lfo = processor.lfoBank.getSlot (slot);
        knob->setLfoDisplay (lfo.enabled, lfo.shape, processor.lfoBank.getOutput (slot));
        knob->setLocked (processor.knobLocks[(size_t) slot]);
    }
}

void TaviAudioProcessorEditor::timerCallback()
{
    radar.pushFrame (processor.readout, processor.makeEngineSettings());
    presetPill->updateFlash();
    refreshControls();
    refreshKnobDecorations();
}

//==============================================================================
void TaviAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (Theme::bgBase);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setTiledImageFill (Theme::noiseTexture(), 0, 0, 0.18f);
        g.fillRect (getLocalBounds());
    }

    g.setColour (Theme::outline.withAlpha (0.85f));
    g.drawHorizontalLine (54, 14.0f, (float) (w - 14));

    Theme::drawLogo (g, logoBounds.toFloat());
    Theme::drawPanel (g, knobRowBounds.toFloat(), 12.0f);
}

void TaviAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();

    logoBounds = { 16, 13, 88, 28 };
    presetPill->setBounds (146, 13, w - 445, 28);
    mutateButton.setBounds (w - 263, 13, 30, 28);
    radar.setBounds (14, 64, w - 28, std::max (180, h - 270));

    knobRowBounds = { 14, h - 138, w - 28, 124 };
    const int kw = std::max (0, (w - 28) - 24) / 7;
    const int y = h - 138 + 9;
    speedSyncKnob->setBounds (26, y, kw, 106);
    speedFreeKnob->setBounds (26, y, kw, 106);
    int n = 1;
    for (auto* knob : { radiusKnob.get(), depthKnob.get(), dopplerKnob.get(), airKnob.get(), monoBassKnob.get(), mixKnob.get() })
        knob->setBounds (26 + kw * n++, y, kw, 106);
}

} // namespace Tavi
