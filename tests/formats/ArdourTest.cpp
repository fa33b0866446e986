#include "TemporaryFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
    // The left/right balance of a render in 20 ms windows, its mean removed: the orbit's trace.
    std::vector<double> balanceTrace (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const int window = (int) (sampleRate * 0.02);
        std::vector<double> balance;
        for (int start = 0; start + window <= audio.getNumSamples(); start += window)
            balance.push_back ((double) audio.getRMSLevel (0, start, window) - (double) audio.getRMSLevel (1, start, window));
        double mean = 0.0;
        for (auto b : balance)
            mean += b / (double) balance.size();
        for (auto& b : balance)
            b -= mean;
        return balance;
    }

    // How well trace b, lagged by some windows, matches trace a (1 for the same shape).
    double similarity (const std::vector<double>& a, const std::vector<double>& b, size_t lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (size_t i = 0; i + lag < a.size() && i + lag < b.size(); ++i)
        {
            sum += a[i] * b[i + lag];
            energyA += a[i] * a[i];
            energyB += b[i + lag] * b[i + lag];
        }
        return energyA > 0.0 && energyB > 0.0 ? sum / std::sqrt (energyA * energyB) : 0.0;
    }

    // The orbit's period: the lag, between 2 and 12 s, at which the trace best matches itself.
    double orbitPeriodSeconds (const std::vector<double>& balance)
    {
        size_t bestLag = 0;
        double best = -1.0;
        for (size_t lag = 100; lag <= 600 && lag < balance.size(); ++lag)
            if (const auto score = similarity (balance, balance, lag); score > best)
            {
                best = score;
                bestLag = lag;
            }
        return (double) bestLag * 0.02;
    }
} // namespace

TEST (Ardour, HeadlessSessionAt60BpmLocksTheOrbitOfTheLv2AndTheVst3Alike)
{
    // The factory default orbits once every two bars: 8 s at the session's 60 BPM (4 s would be
    // the 120 BPM of a plug-in that lost the host's tempo).
    const auto dir = Tavi::Testing::makeTemporaryFolder ("tavi-ardour");
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    ::setenv ("VST3_PATH", juce::File (TAVI_VST3_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    std::map<juce::String, std::vector<double>> traces;
    for (const juce::String kind : { "lv2", "vst3" })
    {
        const auto out = dir.getChildFile (kind + ".wav");
        juce::ChildProcess render;
        ASSERT_TRUE (render.start (juce::StringArray { TAVI_SOURCE_DIR "/tests/formats/ardour-render.sh", kind, out.getFullPathName() }));
        const auto log = render.readAllProcessOutput();
        ASSERT_TRUE (render.waitForProcessToFinish (180000)) << log;
        if (render.getExitCode() == 77)
        {
            dir.deleteRecursively();
            GTEST_SKIP() << log.trim();
        }
        ASSERT_EQ (render.getExitCode(), 0u) << log;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << kind;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        ASSERT_EQ (audio.getNumChannels(), 2) << kind;
        ASSERT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.01f) << kind << ": the sine came through";
        traces[kind] = balanceTrace (audio, reader->sampleRate);
    }
    dir.deleteRecursively();

    const auto vst3Period = orbitPeriodSeconds (traces["vst3"]);
    const auto lv2Period = orbitPeriodSeconds (traces["lv2"]);
    EXPECT_NEAR (vst3Period, 8.0, 0.25);
    EXPECT_NEAR (lv2Period, vst3Period, 0.2);
    // Both follow the session's position, not only its tempo: the same orbit at the same moments.
    EXPECT_GT (similarity (traces["lv2"], traces["vst3"], 0), 0.95) << "LV2 " << lv2Period << " s, VST3 " << vst3Period << " s";
}

// Ardour loads a VST3 preset as a program change while holding a lock of its own: a plug-in that
// called back into the host from inside that call made the load never return.
TEST (Ardour, HeadlessSessionLoadsFactoryPresetsIntoTheLv2AndTheVst3)
{
    ::setenv ("LV2_PATH", juce::File (TAVI_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);
    ::setenv ("VST3_PATH", juce::File (TAVI_VST3_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    for (const juce::String kind : { "vst3", "lv2" })
    {
        SCOPED_TRACE (kind);
        juce::ChildProcess load;
        ASSERT_TRUE (load.start (juce::StringArray { TAVI_SOURCE_DIR "/tests/formats/ardour-load-presets.sh", kind }));
        const auto log = load.readAllProcessOutput();
        ASSERT_TRUE (load.waitForProcessToFinish (120000)) << log;
        if (load.getExitCode() == 77)
            GTEST_SKIP() << log.trim();
        EXPECT_EQ (log.trim(), "loaded Behind the Listener: true\nloaded Celestial 360 Orbit: true\ndone");
    }
}
