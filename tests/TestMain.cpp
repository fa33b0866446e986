#include <juce_events/juce_events.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>

namespace
{
    // JUCE installs X error handlers only for applications; a harmless X error would
    // otherwise end a test that opens a real window.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Every processor loads its favourites from the user's data folder: keep the whole run
    // inside a home folder of its own, never the real user's.
    char homeTemplate[] = "/tmp/tavi-tests-home-XXXXXX";
    const char* home = ::mkdtemp (homeTemplate);
    if (home != nullptr)
    {
        ::setenv ("HOME", home, 1);
        // The user data folder follows XDG_CONFIG_HOME before HOME.
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    XSetErrorHandler (ignoreXError);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    if (home != nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
    return result;
}
