#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A host's editor frame on the test's X server, and the pixels the server holds for a window.
namespace Tavi::Testing
{

// The pixels of an area of a window, as the X server holds them (black where it has none).
inline juce::Image captureWindowArea (Display* display, Window window, juce::Rectangle<int> area)
{
    XSync (display, False);
    juce::Image copy (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    XImage* image = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                               (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return copy;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            copy.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000 | XGetPixel (image, x, y))));
    XDestroyImage (image);
    return copy;
}

// A plain top-level window standing in for the host's editor frame; display is null when
// there is no X server.
struct X11HostFrame
{
    static constexpr unsigned long background = 0xff00ff; // magenta: whatever an editor covers is not

    X11HostFrame (unsigned width, unsigned height)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, background);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~X11HostFrame()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    X11HostFrame (const X11HostFrame&) = delete;
    X11HostFrame& operator= (const X11HostFrame&) = delete;

    juce::Image capture (juce::Rectangle<int> area) const { return captureWindowArea (display, window, area); }

    Display* display = nullptr;
    Window window = 0;
};

} // namespace Tavi::Testing
