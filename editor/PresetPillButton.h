#pragma once

#include "editor/TaviAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tavi
{

// The header's preset control: name, favourite heart, modified dot, save icon and chevron;
// opens the browser, toggles the favourite, saves, and can become an inline name field.
class TaviAudioProcessorEditor::PresetPillButton : public juce::Component,
                                                   public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 savedFlashMilliseconds = 1100;
    static constexpr juce::uint32 failureMilliseconds = 5000;

    PresetPillButton();
    ~PresetPillButton() override;

    std::function<void()> onOpenBrowser;
    std::function<void()> onFavouriteClicked;
    std::function<void()> onSaveClicked;
    std::function<void (const juce::String&)> onNameCommitted;

    // The current preset as the editor last saw it; repaints only on change.
    void setPresetState (const juce::String& name, bool favourite, bool modified, bool userPreset);

    void beginNameEntry (const juce::String& text);
    bool isNaming() const;

    void startSavedFlash();
    void updateFlash();
    bool isFlashShowing() const;

    // A failed save or favourite write: the text takes the name's place in the warning colour
    // for a few seconds (and is the tooltip meanwhile); a saved flash or a new failure ends it.
    void showFailure (const juce::String& text);
    bool isFailureShowing() const;
    const juce::String& getFailureText() const noexcept { return failureText; }

    // Geometry in local pixels.
    juce::Rectangle<float> getBody() const;
    juce::Rectangle<float> getSaveBox() const;
    juce::Rectangle<int> getNameFieldBounds() const;
    juce::Rectangle<float> getModifiedDotBounds() const;
    static bool isInHeartZone (juce::Point<float> position) noexcept { return position.x <= 26.0f; }

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    const juce::String& getPresetName() const noexcept { return presetName; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void endNameEntry();
    void commitName();
    void paintNaming (juce::Graphics& g);
    juce::String tooltipFor (bool heart, bool save) const;

    juce::TextEditor nameEditor;
    juce::String presetName;
    bool showsFavourite = false;
    bool showsModified = false;
    bool showsUserPreset = false;
    bool hovered = false;
    bool overHeart = false;
    bool overSave = false;
    bool savedFlash = false;
    juce::uint32 savedFlashUntil = 0;
    juce::String failureText;
    juce::uint32 failureUntil = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPillButton)
};

} // namespace Tavi
