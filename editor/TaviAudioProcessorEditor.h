#pragma once

#include "editor/LayerCache.h"
#include "editor/TaviIconButton.h"
#include "editor/TaviKnob.h"
#include "editor/TaviLookAndFeel.h"
#include "editor/TaviRadarComponent.h"
#include "editor/TaviTooltipWindow.h"
#include "editor/ThemePalette.h"
#include "overlays/TaviKnobLfoPopover.h"
#include "overlays/TaviMidiMapOverlay.h"
#include "overlays/TaviPresetBrowserOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Tavi
{

class TaviAudioProcessor;

// The plug-in window: a header (logo, preset stepping around the preset pill, Mutate, the
// output meter, MIDI map mode, bypass and the info menu), the radar field, the mode and switch
// row, the knob row, and three overlays shown one at a time.
class TaviAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 private juce::Timer
{
public:
    class PresetPillButton;

    // Info menu item IDs.
    enum InfoItem
    {
        resetItem = 1,
        bundleItem = 2,
        websiteItem = 3,
        mutateItem = 4,
        clearLfosItem = 5,
        clearMappingsItem = 6,
        openBrowserItem = 7,
        saveAsItem = 8,
        loadHrtfItem = 9,
        builtInHrtfItem = 10
    };

    static constexpr int numModes = numMotionModes;

    explicit TaviAudioProcessorEditor (TaviAudioProcessor& processor);
    ~TaviAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // One tick of the 60 Hz refresh.
    void timerCallback() override;

    void openBrowser();
    void setMidiMapMode (bool on);
    void openInfoMenu();
    juce::PopupMenu createInfoMenu() const;
    void handleInfoMenuResult (int result);

    // The tooltip of the control that is or holds the component (a knob for its slider): its
    // name and value, what it does and its MIDI binding; empty for anything else.
    juce::String tooltipFor (juce::Component& component);

    // The tooltip window, created when the mouse enters the editor and dropped once it left.
    Theme::TaviTooltipWindow& getTooltipWindow();
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

    // The mappable controls, in hit-testing order, in editor coordinates.
    std::vector<TargetItem> buildTargetList() const;

    // Children, for tests and tools.
    PresetPillButton& getPresetPill() noexcept { return *presetPill; }
    TaviRadarComponent& getRadar() noexcept { return radar; }
    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::Button& getMutateButton() noexcept { return mutateButton; }
    juce::TextButton& getMidiButton() noexcept { return midiButton; }
    juce::TextButton& getActiveButton() noexcept { return activeButton; }
    juce::TextButton& getInfoButton() noexcept { return infoButton; }
    juce::TextButton& getModeButton (int mode) noexcept { return modeButtons[(size_t) mode]; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }
    juce::TextButton& getDualButton() noexcept { return dualButton; }
    juce::TextButton& getDirectionButton() noexcept { return directionButton; }
    juce::TextButton& getReactButton() noexcept { return reactButton; }
    juce::TextButton& getHeadModelButton() noexcept { return headModelButton; }

    // Reads a SOFA file into the binaural model (a refusal keeps the set and says why under
    // the radar's caption); on success the head model switches to Binaural.
    bool loadHrtfFile (const juce::File& file);
    Theme::TaviKnob& getSpeedSyncKnob() noexcept { return *speedSyncKnob; }
    Theme::TaviKnob& getSpeedFreeKnob() noexcept { return *speedFreeKnob; }
    Theme::TaviKnob& getKnobForSlot (int slot) noexcept; // slot 0: the SPEED knob on show
    TaviKnobLfoPopover& getLfoPopover() noexcept { return lfoPopover; }
    TaviMidiMapOverlay& getMidiMapOverlay() noexcept { return midiMapOverlay; }
    TaviPresetBrowserOverlay& getPresetBrowser() noexcept { return presetBrowser; }
    juce::Rectangle<int> getLogoBounds() const noexcept { return logoBounds; }
    juce::Rectangle<int> getMeterBounds() const noexcept { return meterBounds; }
    juce::Rectangle<int> getToggleRowBounds() const noexcept { return toggleRowBounds; }
    juce::Rectangle<int> getKnobRowBounds() const noexcept { return knobRowBounds; }

private:
    void wireHeader();
    void wireToggleRow();
    void createKnobs();
    void wireOverlays();

    void paintBackground (juce::Graphics& g) const;
    std::pair<float, float> meterBarWidths() const noexcept;
    float rowScale() const noexcept; // 1 up to 780 x 610, then growing with the window

    void refreshControls();
    void refreshKnobDecorations();
    void refreshAll();
    void setParameter (const char* parameterID, float plainValue);
    void flipSwitch (const char* parameterID);
    void stepPreset (int delta);
    void saveInPlaceOrName (bool forceNewName);
    void showPresetFailure (const juce::String& what); // in the pill, with the preset manager's reason

    void hideBrowser();
    void hidePopover();
    void endMidiMapMode();
    void startLearn (int kind);

    std::array<Theme::TaviKnob*, 8> allKnobs() const noexcept;
    juce::String bindingText (int kind, int sub) const;
    juce::String midiMapTooltip();
    static juce::String formatTooltip (const juce::String& name, const juce::String& value, const juce::String& does,
                                       std::initializer_list<std::pair<const char*, juce::String>> bindings);

    TaviAudioProcessor& processor;
    Theme::TaviLookAndFeel lookAndFeel;
    // The tooltip window exists while the mouse is over the editor: it polls the mouse. Moving
    // from one child to the next leaves one before it enters the other, so leaving is reported
    // after a short delay (a timer of its own, stopped with the editor).
    struct HoverWatcher : juce::MouseListener, private juce::Timer
    {
        std::function<void()> onEnter, onLeft;
        void mouseEnter (const juce::MouseEvent&) override { onEnter(); }
        void mouseExit (const juce::MouseEvent&) override { startTimer (150); }
        void timerCallback() override
        {
            stopTimer();
            onLeft();
        }
    };
    HoverWatcher hoverWatcher;
    std::unique_ptr<Theme::TaviTooltipWindow> tooltipWindow;
    juce::TextButton prevButton { "<" };
    std::unique_ptr<PresetPillButton> presetPill;
    juce::TextButton nextButton { ">" };
    Theme::TaviIconButton mutateButton { "Mutate", Theme::TaviIconButton::dice, Theme::accent };
    juce::TextButton midiButton { "MIDI" };
    juce::TextButton activeButton { "ACTIVE" };
    juce::TextButton infoButton { "..." };
    TaviRadarComponent radar;
    std::array<juce::TextButton, numModes> modeButtons;
    juce::TextButton syncButton { "SYNC" };
    juce::TextButton dualButton { "SINGLE" };
    juce::TextButton directionButton { "CW" };
    juce::TextButton reactButton { "REACT" };
    juce::TextButton headModelButton { "CLASSIC" };
    std::unique_ptr<juce::FileChooser> hrtfChooser;
    int lastHrtfVersion = -1;
    std::unique_ptr<Theme::TaviKnob> speedSyncKnob, speedFreeKnob, radiusKnob, depthKnob, dopplerKnob, airKnob, monoBassKnob,
        mixKnob;
    TaviKnobLfoPopover lfoPopover;
    TaviMidiMapOverlay midiMapOverlay;
    TaviPresetBrowserOverlay presetBrowser;
    juce::Rectangle<int> logoBounds, meterBounds, toggleRowBounds, knobRowBounds;
    Theme::LayerCache backgroundLayer { true };
    float meterLeft = 0.0f, meterRight = 0.0f;

    // What the trail cannot be drawn across: a change of any of these is a jump of the motion.
    struct MotionIdentity
    {
        int mode = -1;
        bool dual = false;
        juce::String presetKey;
        bool operator!= (const MotionIdentity& o) const { return mode != o.mode || dual != o.dual || presetKey != o.presetKey; }
    };
    MotionIdentity lastMotion;
    bool lastSync = true;
    int lastStateVersion = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviAudioProcessorEditor)
};

} // namespace Tavi
