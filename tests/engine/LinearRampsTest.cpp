#include "engine/LinearRamps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace Tavi
{
namespace
{

// The four-lane ramps must behave exactly like four juce::SmoothedValue<float> (linear).
TEST (LinearRamps, MatchTheFrameworkSmootherBitForBit)
{
    struct Case
    {
        double sampleRate, seconds;
        int enabledLanes;
    };
    for (const auto& c : { Case { 48000.0, 0.008, 4 }, Case { 48000.0, 0.02, 2 }, Case { 44100.0, 0.0001, 4 },
                           Case { 48000.0, 0.0, 4 }, Case { 1000.0, 0.001, 4 } })
    {
        LinearRamps4 ramps;
        juce::SmoothedValue<float> reference[4];
        ramps.reset (c.sampleRate, c.seconds);
        for (auto& r : reference)
            r.reset (c.sampleRate, c.seconds);

        juce::Random random (17);
        float targets[4] {};
        for (int n = 0; n < 12000; ++n)
        {
            // Stretches where each lane's target moves, holds or jumps on its own, where all
            // move every sample (a moving source), where all hold, and where lanes 0 and 2
            // move every sample while 1 and 3 hold (long enough for their ramps to end).
            const int stretch = (n / 1000) % 4;
            for (int lane = 0; lane < 4; ++lane)
            {
                const int pick = random.nextInt (10);
                if (stretch == 1 || (stretch == 3 && lane % 2 == 0))
                    targets[lane] += (random.nextFloat() + 0.01f) * 0.1f;
                else if (stretch >= 2)
                    continue;
                else if (pick < 4)
                    targets[lane] += random.nextFloat() * 0.1f;
                else if (pick == 4)
                    targets[lane] = random.nextFloat() * 100.0f;
            }

            const auto in = Lanes::Float4::of (targets[0], targets[1], targets[2], targets[3]);
            float out[4];
            (c.enabledLanes == 4 ? ramps.next<4> (in) : ramps.next<2> (in)).store (out);

            for (int lane = 0; lane < c.enabledLanes; ++lane)
            {
                reference[lane].setTargetValue (targets[lane]);
                const float expected = reference[lane].getNextValue();
                ASSERT_EQ (out[lane], expected) << "sample " << n << ", lane " << lane << ", ramp " << c.seconds;
            }
            for (int lane = c.enabledLanes; lane < 4; ++lane)
                ASSERT_EQ (out[lane], 0.0f) << "a disabled lane stays where it was";
        }
    }
}

} // namespace
} // namespace Tavi
