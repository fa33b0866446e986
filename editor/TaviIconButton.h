#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavi::Theme
{

// A square soft button showing one vector icon.
class TaviIconButton : public juce::Button
{
public:
    enum IconKind { dice = 0, power = 1, close = 2 };

    TaviIconButton (const juce::String& name, IconKind kind, juce::Colour accent);

    IconKind getKind() const noexcept { return kind; }

    // The icon's colour in the given state.
    juce::Colour getIconColour (bool highlighted, bool down) const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    IconKind kind;
    juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviIconButton)
};

} // namespace Tavi::Theme
