#include "HostRenderRig.h"

#include <gtest/gtest.h>


namespace Tavi::Testing
{
namespace
{

// Renders whose settings never change: the motion, the crossover, the reflections, the
// mix and everything else must stay what they were, bit for bit. The hashes were taken
// from the build before the switching changes (transition paths only run while something
// changes, and none of these renders changes anything), and again when the source placement
// moved to single precision and the paths to their own trigonometry (which moved the output
// within 1e-5 relative RMS, see RenderReferenceTest), and for DRIFT once more when its sines
// became one polynomial (within 1e-9 of the ones before).
struct SteadyRender
{
    double sampleRate;
    int preset;
    bool playing;
    int blockSize;
    uint64_t hash;
};

const SteadyRender renders[] {
    { 48000.0, 0, false, 512, 0x9b4d87195491ea77ull },    // Celestial 360 Orbit: ORBIT, crossover, air, Radius and Air LFOs
    { 48000.0, 0, true, 480, 0x3a86cbc97684a3dfull },
    { 48000.0, 1, true, 128, 0x57652b6511c512deull },     // Dual Mirror Choir: dual
    { 48000.0, 3, false, 64, 0x3e0b7692da8f8e3aull },     // Behind the Listener: MANUAL, no LFOs
    { 48000.0, 7, true, 1024, 0xded6228c555c08b1ull },    // Pendulum Head-Halo
    { 48000.0, 6, false, 333, 0x1f869e74afeac084ull },    // Binaural Room Anchor: DRIFT, free rate
    { 48000.0, 26, true, 256, 0x837166a76ed0ceb6ull },    // Triplet Perc Scatter: STEP, dual, reactive
    { 48000.0, 33, true, 2048, 0x23708b1a0d7216bcull },   // Fast Rotary Horn: free 5.8 Hz, Depth and Mix LFOs
    { 48000.0, 32, false, 100, 0x22ebab0e93966034ull },   // Classic Leslie Slow: a Rate LFO on the free rate
    { 44100.0, 0, true, 441, 0xee5ee80d2cbfbf3bull },
    { 44100.0, 12, false, 512, 0xe48cac22943b6ff2ull },   // Bass-Safe Top Shimmer: dual, Mono Bass 240 Hz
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
