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

    // Delete asks first: a press on a user row's cross arms it (the row asks, and its cross
    // becomes a DELETE button); a further single press there deletes, any other press disarms.
    const juce::String& getArmedDeleteKey() const noexcept { return armedDeleteKey; }
    bool disarmDelete(); // whether a row was armed
    juce::Rectangle<float> getDeleteButtonBounds (int row) const;

private:
    int rowAt (float y) const;
    bool isOnDeleteControl (int row, juce::Point<float> position) const;
    bool isArmed (int row) const;

    TaviPresetBrowserOverlay* browser;
    int hoverRow = -1;
    bool lastPressDeleted = false; // the next press of a double-click must not act on the row that moved up
    juce::String armedDeleteKey;   // the key of the row that asks to be deleted, or empty

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowListCanvas)
};

} // namespace Tavi
