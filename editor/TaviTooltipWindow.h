#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tavi::Theme
{

// The editor's tooltip pop-up: a child of the editor, drawn by the look-and-feel, asking its
// owner for the text of the control under the mouse (its own tooltip when the owner has none).
class TaviTooltipWindow : public juce::TooltipWindow
{
public:
    explicit TaviTooltipWindow (juce::Component& parent, int delayMs = 600);

    std::function<juce::String (juce::Component&)> tipFor;

    juce::String getTipFor (juce::Component& component) override;
};

// A tooltip's text laid out as drawn: the first line (the control and its value) in bold,
// then what it does, then its MIDI binding.
juce::TextLayout layOutTooltip (const juce::String& text);

inline constexpr float tooltipMaxWidth = 300.0f;
inline constexpr float tooltipPaddingX = 10.0f, tooltipPaddingY = 7.0f;

} // namespace Tavi::Theme
