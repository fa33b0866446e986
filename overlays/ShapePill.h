#pragma once

#include "overlays/TaviKnobLfoPopover.h"

namespace Tavi
{

// One of the popover's five shape selectors: a soft button with the shape's icon.
class TaviKnobLfoPopover::ShapePill : public juce::Component
{
public:
    explicit ShapePill (int shapeIndex);
    ~ShapePill() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    int getShape() const noexcept { return shape; }

    std::function<void()> onClick;

private:
    int shape = 0;
    bool selected = false;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapePill)
};

} // namespace Tavi
