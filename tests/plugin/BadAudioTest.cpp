/*
 * Sends non-finite and extreme samples through the whole processor and checks that the output
 * stays bounded and the damage does not last. Each case spoils a stretch in the middle of the same
 * seeded noise and renders it block by block in a new HeavyProcessor. For non-finite input a
 * second processor renders the noise with zeros in place of the bad samples, and both outputs must
 * agree exactly from the bad block on. That comparison needs two processors with equal settings
 * and input to render identically. For extreme but finite input only the output's bounds are
 * checked.
 */
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Tavi;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 40;
    // Block 20 of 40 leaves about 213 ms of noise before it, so filters and delays hold real
    // signal, and 19 blocks after it in which lasting damage would show.
    constexpr int badBlock = 20;
    constexpr float softLimitCeiling = 1.02f; // 1.02 tanh(0.95 x) in float: 1.02 at most

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // The fixed seed gives the same samples on each run. A gain of 0.5 maps nextFloat's 0..1 to
    // -0.5..0.5.
    Stereo noise (int length, float gain)
    {
        juce::Random random (3);
        Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            s.left[i] = (random.nextFloat() * 2.0f - 1.0f) * gain;
            s.right[i] = (random.nextFloat() * 2.0f - 1.0f) * gain;
        }
        return s;
    }

    // A processor in the heaviest setting, with Audio Reactive on so the input followers
    // see every sample too; the knob LFOs of the first factory preset keep running.
    struct HeavyProcessor
    {
        // Parameters are set before prepareToPlay, so playback is prepared with the heavy settings
        // already in place.
        HeavyProcessor()
        {
            processor.setParameterPlain ("mode", 0.0f, false);
            processor.setParameterPlain ("dualMode", 1.0f, false);
            processor.setParameterPlain ("reactOn", 1.0f, false);
            for (const auto* id : { "depth", "doppler", "air", "radius", "mix" })
                processor.setParameterPlain (id, 1.0f, false);
            processor.setParameterPlain ("monoBassHz", 110.0f, false);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        // Renders the input block by block through processBlock.
        Stereo render (const Stereo& input)
        {
            Stereo out = input;
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // Copies whole blocks, so the input's length must be a multiple of blockSize and both
            // channels equally long.
            for (size_t start = 0; start < input.left.size(); start += blockSize)
            {
                buffer.copyFrom (0, 0, input.left.data() + start, blockSize);
                buffer.copyFrom (1, 0, input.right.data() + start, blockSize);
                // Works in place: the buffer goes in holding input and comes back holding output,
                // which is copied out before the next block overwrites it.
                processor.processBlock (buffer, midi);
                std::copy_n (buffer.getReadPointer (0), blockSize, out.left.data() + start);
                std::copy_n (buffer.getReadPointer (1), blockSize, out.right.data() + start);
            }
            return out;
        }

        // Keeps its audio state between blocks, so a render that must not depend on an earlier one
        // needs its own HeavyProcessor.
        TaviAudioProcessor processor;
    };

    // Index of the first sample that is not finite or beyond the soft limit's ceiling; -1 if none.
    long firstUnbounded (const std::vector<float>& x)
    {
        // The test is written as "not within the ceiling" because a comparison with NaN is false:
        // NaN is reported this way, while "above the ceiling" would let it pass.
        for (size_t i = 0; i < x.size(); ++i)
            if (! (std::abs (x[i]) <= softLimitCeiling))
                return (long) i;
        return -1;
    }

    // Hands out references into both channels, so the callback may change either or leave it
    // alone. The index i counts from the block's start; block 20 begins at sample 10240.
    void forBlock (Stereo& s, int block, const std::function<void (float& left, float& right, int i)>& write)
    {
        for (int i = 0; i < blockSize; ++i)
            write (s.left[(size_t) (block * blockSize + i)], s.right[(size_t) (block * blockSize + i)], i);
    }
} // namespace

TEST (BadAudio, NonFiniteSamplesRenderAsSilenceAndLeaveNoTrace)
{
    // As constants, these two can be used in the lambdas below without being captured.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        std::function<void (float& left, float& right, int i)> spoil; // sets bad samples of the bad block
    };
    // The cases differ in how much is bad: both channels throughout, one channel only, or single
    // samples. In the scattered case i % 97 == 5 hits six left samples (5, 102, ... 490) and i %
    // 131 == 7 four right ones, never both channels at the same index.
    const Case cases[] {
        { "a block of NaN", [] (float& l, float& r, int) { l = r = nan; } },
        { "a block of +Inf and -Inf", [] (float& l, float& r, int i) { l = (i % 2 == 0) ? inf : -inf; r = -l; } },
        { "NaN, Inf and signalling NaN mixed", [] (float& l, float& r, int i) {
              l = (i % 3 == 0) ? nan : (i % 3 == 1 ? inf : std::numeric_limits<float>::signaling_NaN());
              r = (i % 2 == 0) ? -inf : nan; } },
        { "NaN on the right channel only", [] (float&, float& r, int) { r = nan; } },
        { "a few scattered NaN samples", [] (float& l, float& r, int i) { if (i % 97 == 5) l = nan; if (i % 131 == 7) r = -inf; } },
    };

    const auto clean = noise (numBlocks * blockSize, 0.5f);
    for (const auto& c : cases)
    {
        // The bad input, and the reference whose bad samples are zeros instead.
        auto bad = clean, zeroed = clean;
        forBlock (bad, badBlock, c.spoil);
        // Applies the same spoiling to copies of the samples and zeroes only what came out
        // non-finite, each channel by itself. With NaN on the right only, the left channel keeps
        // its noise in the reference too.
        forBlock (zeroed, badBlock, [&c] (float& l, float& r, int i) {
            float badL = l, badR = r;
            c.spoil (badL, badR, i);
            if (! std::isfinite (badL)) l = 0.0f;
            if (! std::isfinite (badR)) r = 0.0f;
        });

        // Two processors, so that nothing the bad input leaves behind can reach the reference.
        HeavyProcessor withBad, withZeros;
        const auto out = withBad.render (bad);
        const auto reference = withZeros.render (zeroed);

        EXPECT_EQ (firstUnbounded (out.left), -1) << c.what;
        EXPECT_EQ (firstUnbounded (out.right), -1) << c.what;

        // Every block, the bad one included, renders exactly what the zeros render.
        const auto from = (std::ptrdiff_t) (badBlock * blockSize);
        // Exact equality, without a tolerance: even a tiny remainder in a filter or follower would
        // count. NaN is not equal to itself, so it cannot pass as a match.
        EXPECT_TRUE (std::equal (out.left.begin() + from, out.left.end(), reference.left.begin() + from)) << c.what;
        EXPECT_TRUE (std::equal (out.right.begin() + from, out.right.end(), reference.right.begin() + from)) << c.what;
        // The readouts are separate from the output samples, so finite audio alone would not show
        // that they are finite as well.
        EXPECT_TRUE (std::isfinite (EngineReadout::load (withBad.processor.readout.inputLevel))) << c.what;
        EXPECT_TRUE (std::isfinite (EngineReadout::load (withBad.processor.readout.peakLeft))) << c.what;
    }
}

TEST (BadAudio, ExtremeFiniteInputStaysFiniteAndUnderTheSoftLimit)
{
    constexpr float biggest = std::numeric_limits<float>::max();
    // About 1.4e-42, still well below the smallest normal float of about 1.2e-38, so it stays a
    // denormal.
    constexpr float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;

    struct Case
    {
        const char* what;
        std::function<void (float& left, float& right, int i)> spoil;
    };
    // Alternating signs swing over the full range from one sample to the next, while equal values
    // push in one direction. In the last case samples 0 to 256 of each spoiled block are zero and
    // the other 255 are denormal.
    const Case cases[] {
        { "1e30 on both channels", [] (float& l, float& r, int) { l = r = 1.0e30f; } },
        { "alternating +-1e30", [] (float& l, float& r, int i) { l = (i % 2 == 0) ? 1.0e30f : -1.0e30f; r = -l; } },
        { "the largest float, both signs", [] (float& l, float& r, int i) { l = (i % 2 == 0) ? biggest : -biggest; r = biggest; } },
        { "denormals", [] (float& l, float& r, int i) { l = (i % 2 == 0) ? denormal : -denormal; r = denormal; } },
        { "denormals after silence", [] (float& l, float& r, int i) { l = r = (i > blockSize / 2) ? denormal : 0.0f; } },
    };

    const auto clean = noise (numBlocks * blockSize, 0.5f);
    for (const auto& c : cases)
    {
        // Several blocks of extreme input in the middle of the noise.
        auto input = clean;
        // Blocks 20 to 23, or 2048 samples, give the processor's state time to build up. The 16
        // blocks of noise after them show whether an overflow inside lives on.
        for (int block = badBlock; block < badBlock + 4; ++block)
            forBlock (input, block, c.spoil);

        HeavyProcessor p;
        const auto out = p.render (input);
        // There is no reference render here: loud finite input may rightly change what follows, so
        // only the ceiling is required. Infinity and NaN fail this check too.
        EXPECT_EQ (firstUnbounded (out.left), -1) << c.what;
        EXPECT_EQ (firstUnbounded (out.right), -1) << c.what;
    }
}
