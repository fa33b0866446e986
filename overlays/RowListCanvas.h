#pragma once

#include "overlays/TaviPresetBrowserOverlay.h"

namespace Tavi
{

// The browser's list: fixed 48-pixel rows, drawn in one component inside the viewport.
class TaviPresetBrowserOverlay::RowListCanvas : public juce::Component
{
public:
    static constexpr int rowHeight = 48;

    explicit RowListCanvas (TaviPresetBrowserOverlay& owner);
    ~RowListCanvas() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getHoverRow() const noexcept { return hoverRow; }

private:
    int rowAt (float y) const;
    bool isOnDeleteCross (int row, float x) const;

    TaviPresetBrowserOverlay* browser;
    int hoverRow = -1;
    bool lastPressDeleted = false; // the next press of a double-click must not act on the row that moved up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowListCanvas)
};

} // namespace Tavi
