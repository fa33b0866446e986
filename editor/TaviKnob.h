#pragma once

#include "editor/LayerCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Tavi
{
class HostModulation;
}

namespace Tavi::Theme
{

// A labelled rotary knob bound to one parameter, with an LFO badge and live modulation
// arc, a Mutate lock badge and a right-click menu.
class TaviKnob : public juce::Component
{
public:
    TaviKnob (const juce::String& label, juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
              std::function<juce::String (float)> valueToText = {});
    ~TaviKnob() override;

    std::function<void (TaviKnob&)> onLfoRequested; // empty: no LFO badge or item
    std::function<void (bool)> onLockToggled;       // empty: no lock item
    std::function<void()> onLearnMidi;              // empty: no learn item

    // Display state pushed by the editor; each repaints only on change. The LFO display also
    // takes in the host's modulation of the knob's parameter, which the ring shows too.
    void setLfoDisplay (bool active, int shape, float offset);

    // Moves the slider to the parameter's value when they differ and no drag is under way.
    // The attachment follows only notified changes; a host's program change sets the
    // parameters silently.
    void followParameter();
    void setLocked (bool shouldBeLocked);

    bool isLocked() const noexcept { return locked; }
    bool isLfoActive() const noexcept { return lfoActive; }
    juce::Slider& getSlider() noexcept { return slider; }
    const juce::Slider& getSlider() const noexcept { return slider; }
    const juce::String& getLabel() const noexcept { return label; }
    double getDefaultValue() const noexcept { return defaultValue; }

    // The value row's text: the formatter's, or the percentage of travel.
    juce::String getValueText() const;

    // Geometry in the knob's coordinates.
    juce::Rectangle<float> getLfoBadgeBounds() const;
    juce::Rectangle<float> getLfoBadgeHitArea() const;
    juce::Rectangle<float> getLockBadgeBounds() const;
    bool isLfoBadgeVisible() const;

    // Where the live modulation arc goes: base and modulated (host modulation, then LFO) angles
    // on a ring just outside the body.
    struct LfoArc
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        float baseAngle = 0.0f;
        float modulatedAngle = 0.0f;
        bool showsArc = false; // false: only the dot
    };
    LfoArc getLfoArc() const;
    juce::Rectangle<int> getLfoArcArea() const; // what the arc and its dot can cover
    juce::Rectangle<int> getLfoArcChange (float fromAngle, float toAngle) const; // what a move of its end changes

    // The right-click menu and what its results do; the handler is bound weakly.
    juce::PopupMenu createContextMenu() const;
    std::function<void (int)> makeMenuResultHandler();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    // The rotary slider, its graphic kept as an image until its value, hover, press or enabled
    // state changes: a moving LFO arc over it repaints the knob every frame.
    class KnobSlider : public juce::Slider
    {
    public:
        void paint (juce::Graphics& g) override;

    private:
        LayerCache graphic;
    };

    void openContextMenu();

    KnobSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String label;
    double defaultValue = 0.0;
    bool locked = false;
    bool lfoActive = false;
    int lfoShape = 0;
    float lfoOffset = 0.0f;
    const HostModulation* hostModulation = nullptr; // the processor's, when it has one
    int parameterIndex = -1;
    float lastFollowed = -1.0f; // the parameter's normalised value at the last followParameter
    float hostOffset = 0.0f; // fraction of the parameter's range
    bool hovered = false;
    bool overBadge = false;
    std::function<juce::String (float)> valueToText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviKnob)
};

} // namespace Tavi::Theme
