#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavi::Tools
{

// Paints a component the way a window does, without a window: the component's repaint
// requests (its own and its children's) are collected, and each frame paints only the
// region invalidated since the last one, into an image at the given scale. With automatic
// painting, a frame is painted 10 ms after the first request, as JUCE's X11 windows do;
// otherwise only paintFrame paints. The component must be visible (hidden components drop
// their repaint requests) and on no desktop.
class OffscreenPainter : private juce::Timer
{
public:
    enum class Painting { manual, automatic };

    OffscreenPainter (juce::Component& component, float scale, Painting painting = Painting::manual);
    ~OffscreenPainter() override;

    // Paints the pending region, if any; true when something was painted.
    bool paintFrame();

    // Everything counts as invalid again (as when a window is first shown).
    void invalidateAll();

    const juce::RectangleList<int>& getPendingRegion() const noexcept { return pending; }
    const juce::Image& getImage() const noexcept { return image; }
    int getFramesPainted() const noexcept { return framesPainted; }
    juce::int64 getPixelsPainted() const noexcept { return pixelsPainted; } // logical pixels

private:
    class Collector;

    void requested();
    void timerCallback() override;

    juce::Component& component;
    float scale;
    Painting painting;
    juce::Image image;
    juce::RectangleList<int> pending;
    int framesPainted = 0;
    juce::int64 pixelsPainted = 0;
};

} // namespace Tavi::Tools
