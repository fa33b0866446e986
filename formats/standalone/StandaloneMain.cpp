// The Standalone's entry point: JUCE's own, after a check that an X display can be reached.
// Without one, JUCE's standalone window crashes while it is being created.

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
    bool displayReachable()
    {
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        XCloseDisplay (display);
        return true;
    }
} // namespace

int main (int argc, char* argv[])
{
    if (! displayReachable())
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            std::fprintf (stderr, "Tavi: no display (DISPLAY is not set); the Standalone needs an X server\n");
        else
            std::fprintf (stderr, "Tavi: cannot open the display '%s'; the Standalone needs an X server\n", name);
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
