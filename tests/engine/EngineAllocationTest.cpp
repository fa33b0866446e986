/*
 * Checks that the engine's process() and reset() make no heap allocation under a wide grid of
 * settings. The allocation counter is itself tested first, since a count of zero means something
 * only if the counter notices real allocations. The grid test then keeps one engine per channel
 * count and drives it from setting to setting, with a fresh counter around each step.
 */
#include "EngineRig.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavi::EngineTesting
{
namespace
{

// Keeps the compiler from eliding an allocation that is freed unused.
void* volatile allocationSink = nullptr;

TEST (EngineAllocation, CounterSeesHeapAllocations)
{
    // The running count is copied here after each allocation and compared once the scope has
    // closed, which keeps the assertions out of the counting.
    long counts[4] {};
    {
        Testing::ScopedAllocationCounter counter;
        auto p = std::make_unique<int> (3);
        allocationSink = p.get();
        counts[0] = counter.getCount();
        std::vector<float> v (100);
        allocationSink = v.data();
        counts[1] = counter.getCount();
        void* raw = std::malloc (16);
        allocationSink = raw;
        std::free (raw);
        counts[2] = counter.getCount();
        juce::HeapBlock<float> block (64);
        allocationSink = block.get();
        counts[3] = counter.getCount();
    }
    EXPECT_EQ (counts[0], 1);
    EXPECT_EQ (counts[1], 2);
    // The last two allocations come from malloc rather than operator new, so they are expected in
    // the count only where malloc is tracked.
    if (Testing::ScopedAllocationCounter::countsMalloc())
    {
        EXPECT_EQ (counts[2], 3);
        EXPECT_EQ (counts[3], 4);
    }

    // Nothing is counted outside a scope.
    Testing::ScopedAllocationCounter outer;
    { Testing::ScopedAllocationCounter inner; }
    EXPECT_EQ (outer.getCount(), 0);
}

TEST (EngineAllocation, ProcessNeverAllocates)
{
    for (const int channels : { 1, 2 })
    {
        // The rig, buffer and noise are created before any counter, so their own allocations stay
        // out. The rig is shared by all 144 combinations of this channel count.
        EngineRig rig;
        juce::AudioBuffer<float> buffer (channels, 512);
        const auto input = noise (512, 0.7f);

        for (int mode = 0; mode <= 5; ++mode)
            for (const bool dual : { false, true })
                for (const float monoBass : { 0.0f, 110.0f, 250.0f })
                    for (const float air : { 0.0f, 1.0f })
                        for (const bool flags : { false, true })
                        {
                            // Starting from neutral keeps fields of the last combination from
                            // leaking into this one; the engine's internal state does carry over.
                            rig.settings = neutralSettings();
                            rig.settings.mode = mode;
                            rig.settings.sync = flags;
                            rig.settings.reverseDir = flags;
                            rig.settings.reactOn = flags;
                            rig.settings.bypass = flags && mode == 2;
                            rig.settings.dualMode = dual;
                            rig.settings.monoBassHz = monoBass;
                            rig.settings.air = air;
                            rig.settings.depth = 1.0f;
                            rig.settings.doppler = 1.0f;
                            rig.isPlaying = flags;
                            rig.ppq = flags ? 3.5 : -1.0;

                            for (int ch = 0; ch < channels; ++ch)
                                buffer.copyFrom (ch, 0, ch == 0 ? input.left.data() : input.right.data(), 512);

                            // Half the settings start from a reset engine, half switch over from
                            // the last setting, through its fades and glides.
                            Testing::ScopedAllocationCounter counter;
                            // The buffer is processed in place and not refilled, so the second and
                            // third blocks take the previous output as input.
                            for (int block = 0; block < 3; ++block)
                                rig.process (buffer);
                            // Still inside the counted scope, so reset() is held to the same rule.
                            // As flags is the innermost loop, the reset after a true pass gives
                            // the next false pass a clean start, while each true pass follows a
                            // false one without a reset.
                            if (flags)
                                rig.engine.reset();
                            ASSERT_EQ (counter.getCount(), 0) << "mode " << mode << ", dual " << dual << ", mono bass " << monoBass
                                                              << ", air " << air << ", flags " << flags << ", channels " << channels;
                        }
    }
}

} // namespace
} // namespace Tavi::EngineTesting
