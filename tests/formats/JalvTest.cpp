#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // A JACK server of the test's own on the dummy back end (no sound card), so Debian's jalv
    // can run the LV2 build headless.
    class DummyJackServer
    {
    public:
        DummyJackServer()
        {
            name = "tavi-test-" + juce::String (::getpid());
            ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
            started = server.start (juce::StringArray { "jackd", "--no-realtime", "--name", name, "-d", "dummy", "-r", "48000", "-p", "512" },
                                    0);
            juce::Thread::sleep (700);
        }

        ~DummyJackServer()
        {
            server.kill();
            ::unsetenv ("JACK_DEFAULT_SERVER");
        }

        bool isRunning() const { return started && server.isRunning(); }

    private:
        juce::String name;
        juce::ChildProcess server;
        bool started = false;
    };
} // namespace

TEST (Jalv, RunsTheLv2BuildHeadlessAndSelectsAFactoryPreset)
{
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    DummyJackServer jack;
    ASSERT_TRUE (jack.isRunning()) << "jackd (dummy back end) did not start";

    // jalv reads commands on standard input: list the presets, pick one, keep processing a while.
    const juce::String script = "(echo presets; sleep 1; echo 'preset " TAVI_LV2_URI ":preset25'; sleep 1; echo monitors; sleep 0.5) | jalv -n tavi-jalv " TAVI_LV2_URI;
    juce::ChildProcess jalv;
    ASSERT_TRUE (jalv.start (juce::StringArray { "sh", "-c", script }));
    const auto output = jalv.readAllProcessOutput();
    ASSERT_TRUE (jalv.waitForProcessToFinish (30000));
    EXPECT_EQ (jalv.getExitCode(), 0u) << output;

    EXPECT_TRUE (output.contains ("Sample rate:  48000 Hz")) << output;
    EXPECT_TRUE (output.contains ("Celestial 360 Orbit")) << output;
    EXPECT_TRUE (output.contains ("Portal Time-Warp")) << output;
    EXPECT_FALSE (output.containsIgnoreCase ("error")) << output;
}
