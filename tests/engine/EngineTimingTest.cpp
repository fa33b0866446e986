/*
 * Prints how many times faster than real time the engine runs with its costly effects switched on,
 * for several modes and sample rates. Each case gets its own rig, renders about ten seconds of
 * noise five times and reports the quickest run.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>

namespace Tavi::EngineTesting
{
namespace
{

// Real-time factors (thread CPU time, best of five) for reading, not asserting.
// Run with --gtest_also_run_disabled_tests.
TEST (EngineTiming, DISABLED_RealTimeFactors)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        bool dual;
        int mode;
    };
    const Case cases[] {
        { "single, heavy ORBIT, 48 kHz", 48000.0, false, 0 },
        { "dual,   heavy ORBIT, 48 kHz", 48000.0, true, 0 },
        { "single, heavy ORBIT, 96 kHz", 96000.0, false, 0 },
        { "dual,   heavy ORBIT, 96 kHz", 96000.0, true, 0 },
        { "dual,   heavy DRIFT, 48 kHz", 48000.0, true, 3 },
        { "dual,   heavy PENDULUM, 48 kHz", 48000.0, true, 2 },
    };

    for (const auto& c : cases)
    {
        EngineRig rig (c.sampleRate);
        rig.settings.mode = c.mode;
        rig.settings.sync = false;
        rig.settings.freeHz = 1.0f;
        rig.settings.radius = 1.0f;
        rig.settings.dualMode = c.dual;
        rig.settings.depth = 1.0f;
        rig.settings.doppler = 1.0f;
        rig.settings.air = 1.0f;
        rig.settings.monoBassHz = 110.0f;
        rig.settings.mix = 1.0f;

        const int blockSize = 512;
        const auto input = noise (blockSize, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        const double seconds = 10.0;
        // Truncated to whole blocks: 937 at 48 kHz, which is 9.995 seconds of audio, and 1875 at
        // 96 kHz, exactly ten.
        const int blocks = static_cast<int> (seconds * c.sampleRate / blockSize);

        double best = 1.0e9;
        for (int run = 0; run < 5; ++run)
        {
            timespec start, end;
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
            for (int b = 0; b < blocks; ++b)
            {
                // Processing overwrites the buffer, so the noise is copied in again for each
                // block; the copy is part of the measured time.
                buffer.copyFrom (0, 0, input.left.data(), blockSize);
                buffer.copyFrom (1, 0, input.right.data(), blockSize);
                rig.process (buffer);
            }
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
            // The nanosecond difference may be negative and still adds up: from 1.9 s to 3.1 s
            // gives 2 - 0.8 = 1.2 s.
            best = std::min (best, static_cast<double> (end.tv_sec - start.tv_sec) + 1.0e-9 * static_cast<double> (end.tv_nsec - start.tv_nsec));
        }
        // Ten seconds of audio in 0.05 s of CPU time prints as 200x.
        std::cout << "  " << c.what << ", 512-sample blocks: " << seconds / best << "x real time\n";
    }
}

} // namespace
} // namespace Tavi::EngineTesting
