#include <juce_events/juce_events.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace
{
    // JUCE installs X error handlers only for applications; a harmless X error would
    // otherwise end a test that opens a real window.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
