/*
 * Collects a component's repaint requests in a region and paints that region into an image, on
 * demand or from a timer. A cached-image object set on the component feeds the requests in, and
 * painting a frame empties the region again. The component is held by reference and must outlive
 * the painter, whose destructor still uses it.
 */
#include "tools/common/OffscreenPainter.h"

#include <cmath>

namespace Tavi::Tools
{

// Installed as the component's cached image: JUCE hands every repaint request that reaches
// the component to it, and stops there when it answers false.
class OffscreenPainter::Collector : public juce::CachedComponentImage
{
public:
    explicit Collector (OffscreenPainter& p) : painter (p) {}

    void paint (juce::Graphics& g) override { painter.component.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        painter.pending.add (painter.component.getLocalBounds());
        painter.requested();
        return false;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        painter.pending.add (area.getIntersection (painter.component.getLocalBounds()));
        painter.requested();
        return false;
    }

    void releaseResources() override {}

private:
    OffscreenPainter& painter;
};

namespace
{
    constexpr int repaintDelayMs = 10; // JUCE's X11 windows paint this long after a request
}

OffscreenPainter::OffscreenPainter (juce::Component& c, float s, Painting p)
    : component (c), scale (juce::jlimit (0.25f, 8.0f, s)), painting (p)
{
    // The component takes ownership of the collector, so setting nullptr in the destructor also
    // deletes it.
    component.setCachedComponentImage (new Collector (*this));
    invalidateAll();
}

OffscreenPainter::~OffscreenPainter()
{
    stopTimer();
    component.setCachedComponentImage (nullptr);
}

void OffscreenPainter::requested()
{
    // A running timer is not restarted, or steady requests would keep putting the frame off.
    // Requests at 0 and 6 ms share the frame due at 10 ms.
    if (painting == Painting::automatic && ! isTimerRunning())
        startTimer (repaintDelayMs);
}

void OffscreenPainter::timerCallback()
{
    // JUCE timers repeat, so this one is stopped to fire once per batch of requests.
    stopTimer();
    paintFrame();
}

void OffscreenPainter::invalidateAll()
{
    pending.clear();
    pending.add (component.getLocalBounds());
    requested();
}

bool OffscreenPainter::paintFrame()
{
    const auto bounds = component.getLocalBounds();
    // Rounded up so that the last partial pixel has room: 101 wide at scale 1.5 gives 152, not
    // 151.
    const int w = (int) std::ceil ((float) bounds.getWidth() * scale);
    const int h = (int) std::ceil ((float) bounds.getHeight() * scale);
    if (w <= 0 || h <= 0)
        return false;

    // As a window's image: without alpha behind an opaque component.
    const auto format = component.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    if (image.getWidth() != w || image.getHeight() != h || image.getFormat() != format)
    {
        // A new image holds nothing of the earlier frames, so the pending region alone would leave
        // the rest blank.
        image = juce::Image (format, w, h, true);
        invalidateAll();
    }

    // The component may have shrunk since a request was collected.
    pending.clipTo (bounds);
    if (pending.isEmpty())
        return false;

    // Translucent painting would otherwise blend with the pixels of the previous frame.
    if (! component.isOpaque())
        for (const auto& r : pending)
            image.clear ((r.toFloat() * scale).getSmallestIntegerContainer());

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // Set after the scale, because the region is in the component's logical coordinates.
        g.reduceClipRegion (pending);
        component.paintEntireComponent (g, true);
    }

    for (const auto& r : pending)
        pixelsPainted += (juce::int64) r.getWidth() * r.getHeight();
    ++framesPainted;
    pending.clear();
    return true;
}

} // namespace Tavi::Tools
