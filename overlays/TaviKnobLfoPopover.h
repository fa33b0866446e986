/*
 * Declares the card and the access its owner needs to its controls and areas. The settings are not
 * kept here: the card holds a slot index and reads or writes the processor's bank through it. The
 * owner calls openFor to show the card for a knob and can set onChanged to hear of edits.
 */
#pragma once

#include "editor/StandaloneKnob.h"
#include "editor/TaviIconButton.h"
#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Tavi
{

class TaviAudioProcessor;

// The card that edits one knob's LFO slot: power, shape, rate, polarity, depth, clear and a
// live preview. It covers the editor; a click outside the card closes it.
class TaviKnobLfoPopover : public juce::Component
{
public:
    // Defined in ShapePill.h, which includes this header.
    class ShapePill;
    static constexpr int numShapes = 5;

    explicit TaviKnobLfoPopover (TaviAudioProcessor& processor);
    ~TaviKnobLfoPopover() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void openFor (int slot, const juce::String& knobLabel, juce::Rectangle<int> anchorInEditor);
    // Reloads the controls from the bank without counting as an edit; onChanged is not called.
    void refreshFromSlot();

    // May be left empty. It also runs when openFor has to switch the LFO on.
    std::function<void()> onChanged;

    // The tooltip of the card's control that is or holds the component, or an empty text.
    juce::String tooltipFor (juce::Component& component);

    int getSlot() const noexcept { return slot; }
    const juce::String& getTitle() const noexcept { return title; }
    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }
    juce::Rectangle<int> getPreviewBounds() const noexcept { return previewBounds; }
    juce::Button& getPowerButton() noexcept { return powerButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    // Not range-checked: shape must be from 0 to numShapes - 1.
    ShapePill& getShapePill (int shape) noexcept { return *shapePills[(size_t) shape]; }
    juce::ComboBox& getRateBox() noexcept { return rateBox; }
    juce::TextButton& getPolarityButton() noexcept { return polarityButton; }
    Theme::StandaloneKnob& getDepthKnob() noexcept { return *depthKnob; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }

private:
    template <typename Edit>
    void editSlot (Edit&& edit);
    void finishEdit();

    // A reference, so the processor has to outlive the card.
    TaviAudioProcessor& processor;
    // openFor accepts only 0 to numKnobSlots - 1, so this stays a valid index.
    int slot = 0;
    juce::String title;
    // resized() derives cardBounds from anchor, and previewBounds from cardBounds.
    juce::Rectangle<int> anchor, cardBounds, previewBounds;

    Theme::TaviIconButton powerButton { "LfoPopPower", Theme::TaviIconButton::power, Theme::accent };
    Theme::TaviIconButton closeButton { "LfoPopClose", Theme::TaviIconButton::close, Theme::accent };
    // Filled once by the constructor; the index is the shape number stored in the slot.
    std::array<std::unique_ptr<ShapePill>, numShapes> shapePills;
    juce::ComboBox rateBox;
    juce::TextButton polarityButton { "BIPOLAR" };
    std::unique_ptr<Theme::StandaloneKnob> depthKnob;
    juce::TextButton clearButton { "CLEAR LFO" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviKnobLfoPopover)
};

} // namespace Tavi
