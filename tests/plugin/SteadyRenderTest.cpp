#include "HostRenderRig.h"

#include <gtest/gtest.h>


namespace Tavi::Testing
{
namespace
{

// Renders whose settings never change: the motion, the crossover, the reflections, the
// mix and everything else must stay what they were, bit for bit. The hashes were taken
// from the build before the switching changes (transition paths only run while something
// changes, and none of these renders changes anything).
struct SteadyRender
{
    double sampleRate;
    int preset;
    bool playing;
    int blockSize;
    uint64_t hash;
};

const SteadyRender renders[] {
    { 48000.0, 0, false, 512, 0x641302e1e40c5abbull },    // Celestial 360 Orbit: ORBIT, crossover, air, Radius and Air LFOs
    { 48000.0, 0, true, 480, 0xa444c82b58e1315bull },
    { 48000.0, 1, true, 128, 0x9380d5d7229f693dull },     // Dual Mirror Choir: dual
    { 48000.0, 3, false, 64, 0xc87541e0b070dfdfull },     // Behind the Listener: MANUAL, no LFOs
    { 48000.0, 7, true, 1024, 0x7a27141ef5cff8c9ull },    // Pendulum Head-Halo
    { 48000.0, 6, false, 333, 0x6c668237cb78bbe3ull },    // Binaural Room Anchor: DRIFT, free rate
    { 48000.0, 26, true, 256, 0x1eec7d243b101006ull },    // Triplet Perc Scatter: STEP, dual, reactive
    { 48000.0, 33, true, 2048, 0x4a60b7020e58132aull },   // Fast Rotary Horn: free 5.8 Hz, Depth and Mix LFOs
    { 48000.0, 32, false, 100, 0xf69cc668fa0db19dull },   // Classic Leslie Slow: a Rate LFO on the free rate
    { 44100.0, 0, true, 441, 0x5e330b9abbaa7fb4ull },
    { 44100.0, 12, false, 512, 0xca9df64c6f8770cfull },   // Bass-Safe Top Shimmer: dual, Mono Bass 240 Hz
};

// Noise and a tone, quiet enough that the output stays below the limiter's knee.
float material (double t, int channel)
{
    const auto n = (int64_t) std::llround (t * 48000.0) * 2 + channel;
    const auto hashed = (uint32_t) ((uint64_t) n * 2654435761u) >> 8;
    return (float) (0.12 * std::sin (2.0 * M_PI * (channel == 0 ? 220.0 : 330.0) * t)
                    + 0.15 * ((double) hashed / (double) (1u << 24) - 0.5));
}

TEST (SteadyRenders, AreBitIdenticalToTheBuildBeforeTheSwitchingChanges)
{
    for (const auto& r : renders)
    {
        HostRenderRig rig (r.sampleRate, r.blockSize, true);
        rig.processor.presets.loadFactoryPreset (r.preset, false);
        rig.playing = r.playing;
        rig.input = material;
        rig.prepare();
        rig.render (3.0);

        float peak = 0.0f;
        for (size_t i = 0; i < rig.left.size(); ++i)
            peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
        EXPECT_LT (peak, 0.98f) << "preset " << r.preset << ": below the limiter's knee";

        const auto hash = renderHash (rig.left, rig.right);
        EXPECT_EQ (hash, r.hash) << "preset " << r.preset << (r.playing ? ", playing" : ", stopped") << ", blocks of " << r.blockSize;
    }
}

} // namespace
} // namespace Tavi::Testing
