// Cost of the binaural renderer alone: CPU nanoseconds per sample for one source (two ears,
// the run of interaural delays included), still (one convolution per ear) and moving (every
// update cross-faded: two per ear), and of the single interaural-delay look-up per call. A micro-measurement to put beside tavi-bench.
//   tavi-binaural-cost [seconds of audio per case, default 20]

#include "bench/ThreadCpuClock.h"
#include "engine/binaural/BinauralRenderer.h"
#include "hrtf/HrtfSetLoader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace
{
    // Results are added to this volatile variable so that the compiler cannot drop the timed work
    // as unused.
    volatile float sink = 0.0f;

    // Renders the given length of audio in blocks of 512 and divides the thread's CPU time by the
    // number of samples. The input, the path and the buffers are made before the clock starts, so
    // only the block copies and the renderer are timed.
    double nanosecondsPerSample (const Tavi::PreparedHrtf& set, double rate, bool moving, double seconds)
    {
        constexpr int block = 512;
        Tavi::BinauralRenderer renderer;
        renderer.prepare (rate);
        std::vector<float> in (block), x (block), y (block), depth (block, 1.0f), outL (block), outR (block), delayL (block), delayR (block);
        for (int n = 0; n < block; ++n)
            in[static_cast<size_t> (n)] = std::sin (0.1f * static_cast<float> (n));

        // One turn of a 2 Hz orbit (or a still source), worked out before the clock starts.
        const int turn = static_cast<int> (rate / 2.0) / block * block;
        // The turn is a whole number of blocks, so a copy never runs past its end. At 44100 Hz,
        // 22050 samples round down to 43 blocks or 22016 samples; the last block starts at 21504
        // and ends exactly at 22016.
        std::vector<float> xs (static_cast<size_t> (turn)), ys (xs.size());
        for (int n = 0; n < turn; ++n)
        {
            // The angle stops one step short of the full circle, so the wrap to the first sample
            // continues the orbit evenly. A still source stays at 1 radian.
            const double angle = moving ? 6.283185307 * n / turn : 1.0;
            xs[static_cast<size_t> (n)] = static_cast<float> (std::sin (angle));
            ys[static_cast<size_t> (n)] = static_cast<float> (std::cos (angle));
        }

        const long total = static_cast<long> (seconds * rate);
        const double start = Tavi::Bench::threadCpuSeconds();
        for (long done = 0; done < total; done += block)
        {
            const auto at = static_cast<size_t> (done % turn);
            std::copy (xs.begin() + static_cast<long> (at), xs.begin() + static_cast<long> (at + block), x.begin());
            std::copy (ys.begin() + static_cast<long> (at), ys.begin() + static_cast<long> (at + block), y.begin());
            renderer.process (set, in.data(), x.data(), y.data(), depth.data(), outL.data(), outR.data(), delayL.data(), delayR.data(), block);
            sink = sink + outL[0] + outR[block - 1];
        }
        return (Tavi::Bench::threadCpuSeconds() - start) * 1.0e9 / static_cast<double> (total);
    }

    // Times the look-up by itself over 4096 directions worked out beforehand. Steps of 0.0015
    // radians reach about 6.14, nearly a full circle, so the calls cover directions all around the
    // head.
    double nanosecondsPerDelayLookup (const Tavi::PreparedHrtf& set)
    {
        constexpr int calls = 4000000, points = 4096;
        std::vector<float> xs (points), ys (points);
        for (int i = 0; i < points; ++i)
        {
            xs[static_cast<size_t> (i)] = std::sin (0.0015f * static_cast<float> (i));
            ys[static_cast<size_t> (i)] = std::cos (0.0015f * static_cast<float> (i));
        }
        const double start = Tavi::Bench::threadCpuSeconds();
        for (int i = 0; i < calls; ++i)
        {
            const auto p = static_cast<size_t> (i % points);
            const auto d = Tavi::BinauralRenderer::interauralDelays (set, xs[p], ys[p], 1.0f);
            sink = sink + d.left - d.right;
        }
        return (Tavi::Bench::threadCpuSeconds() - start) * 1.0e9 / calls;
    }
} // namespace

int main (int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to the minimum of 1 second.
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 20.0;
    const auto builtIn = Tavi::HrtfSetLoader::builtIn();

    std::printf ("rate     taps  prepare ms  still ns/sample  moving ns/sample  moving x real time  delay look-up ns\n");
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Preparing the set for a rate is timed apart from rendering, and the prepared set then
        // serves all three measurements of the row.
        const double before = Tavi::Bench::threadCpuSeconds();
        const auto set = Tavi::PreparedHrtf::make (builtIn, rate);
        const double prepareMs = (Tavi::Bench::threadCpuSeconds() - before) * 1000.0;
        const double still = nanosecondsPerSample (*set, rate, false, seconds);
        const double moving = nanosecondsPerSample (*set, rate, true, seconds);
        // Nanoseconds per sample times the sample rate is the CPU time for one second of audio. At
        // 100 ns and 48000 Hz that is 4.8 ms, or about 208 times real time.
        std::printf ("%-8.0f %4d  %10.1f  %15.1f  %16.1f  %18.0f  %16.1f\n", rate, set->getLength(), prepareMs, still, moving,
                     1.0e9 / (moving * rate), nanosecondsPerDelayLookup (*set));
    }
    return 0;
}
