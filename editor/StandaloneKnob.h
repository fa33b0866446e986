#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tavi::Theme
{

// The knob look without a parameter: a labelled rotary value with its own range.
class StandaloneKnob : public juce::Component
{
public:
    StandaloneKnob (const juce::String& label, double minimum, double maximum, double defaultValue,
                    std::function<juce::String (double)> valueToText = {});

    std::function<void (double)> onValueChange;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::String& getLabel() const noexcept { return label; }

    // The value row's text: the formatter's, or value x 100 as a percentage.
    juce::String getValueText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Slider slider;
    juce::String label;
    std::function<juce::String (double)> valueToText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneKnob)
};

} // namespace Tavi::Theme
