#include "engine/ReflectionNetwork.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <vector>

namespace Tavi::Testing
{

// Runs of every length up to the longest, over many wraps of every line, give what the same
// samples one at a time give, bit for bit: outputs, and so the lines' contents and states.
TEST (ReflectionNetwork, RunsEqualSampleAfterSample)
{
    for (const double rate : { 8000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        ReflectionNetwork single, runs;
        single.prepare (rate);
        runs.prepare (rate);

        juce::Random random (17);
        const int total = 6 * runs.getLength (ReflectionNetwork::numLines - 1);
        std::vector<float> sendL ((size_t) total), sendR ((size_t) total), air ((size_t) total);
        for (int n = 0; n < total; ++n)
        {
            sendL[(size_t) n] = random.nextFloat() - 0.5f;
            sendR[(size_t) n] = random.nextFloat() - 0.5f;
            air[(size_t) n] = 0.3f + 0.7f * random.nextFloat();
        }

        float outL[ReflectionNetwork::maxRun], outR[ReflectionNetwork::maxRun];
        for (int start = 0; start < total;)
        {
            const int n = std::min (total - start, 1 + random.nextInt (ReflectionNetwork::maxRun));
            if (random.nextBool())
            {
                runs.processRun (&sendL[(size_t) start], &sendR[(size_t) start], &air[(size_t) start], n, outL, outR);
            }
            else
            {
                // In two halves, with a pass in step: it sees every sample of the run once, in order.
                int seen = 0;
                runs.dampRun (n, [&] (int from, int count) {
                    ASSERT_EQ (from, seen);
                    ASSERT_GT (count, 0);
                    seen += count;
                });
                ASSERT_EQ (seen, n);
                runs.mixRun (&sendL[(size_t) start], &sendR[(size_t) start], &air[(size_t) start], n, outL, outR);
            }
            for (int i = 0; i < n; ++i)
            {
                const auto one = single.process (sendL[(size_t) (start + i)], sendR[(size_t) (start + i)], air[(size_t) (start + i)]);
                ASSERT_EQ (outL[i], one.left) << start + i;
                ASSERT_EQ (outR[i], one.right) << start + i;
            }
            start += n;
        }
    }
}

} // namespace Tavi::Testing
