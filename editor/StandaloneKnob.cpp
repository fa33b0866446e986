/*
 * Shows a rotary slider in a square above two painted text rows, the label and the current value,
 * with no parameter behind it. A change of the slider renews the value row and is passed on to the
 * owner's callback.
 */
#include "editor/StandaloneKnob.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"

namespace Tavi::Theme
{

namespace
{
    constexpr int textRowsHeight = 26;
    constexpr int rowHeight = 13;
} // namespace

StandaloneKnob::StandaloneKnob (const juce::String& labelText, double minimum, double maximum, double defaultValue,
                                std::function<juce::String (double)> formatter)
    : label (labelText), valueToText (std::move (formatter))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (minimum, maximum, 0.001);
    slider.setValue (defaultValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, defaultValue);
    slider.setWantsKeyboardFocus (false);
    slider.onValueChange = [this]
    {
        // The value text is painted by this component and not by the slider, so the slider's own
        // repaint would not renew it.
        repaint();
        if (onValueChange)
            onValueChange (slider.getValue());
    };
    addAndMakeVisible (slider);
}

juce::String StandaloneKnob::getValueText() const
{
    const auto value = slider.getValue();
    if (valueToText)
        return valueToText (value);
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

void StandaloneKnob::resized()
{
    const int w = getWidth();
    const int above = std::max (0, getHeight() - textRowsHeight);
    // At 60 x 100 the space above the rows is 74 high, so the slider is 60 square at (0, 7).
    const int side = std::min (w, above);
    slider.setBounds ((w - side) / 2, (above - side) / 2, side, side);
}

void StandaloneKnob::paint (juce::Graphics& g)
{
    // The text dims when either the knob or its inner slider is disabled.
    const float a = isEnabled() && slider.isEnabled() ? 1.0f : 0.42f;
    const int w = getWidth(), h = getHeight();

    g.setFont (uiFont (9.0f, true));
    g.setColour (textMuted.withAlpha (a));
    g.drawText (label, 0, h - textRowsHeight, w, rowHeight, juce::Justification::centred, false);

    g.setFont (monoFont (9.5f));
    g.setColour (textSecondary.withAlpha (0.86f * a));
    g.drawText (getValueText(), 0, h - rowHeight, w, rowHeight, juce::Justification::centred, false);
}

} // namespace Tavi::Theme
