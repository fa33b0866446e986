/*
 * Renders blocks with a BinauralRenderer while HRTF sets are replaced through an HrtfSetExchange,
 * and checks that rendering neither allocates nor locks. One side prepares a set, publishes it and
 * later collects; the audio side asks for the current set at the start of each block. The swap is
 * tried first on a single thread, where levels can be compared, then against a running audio
 * thread. The last test skips the exchange and gives the renderer a set beyond its capacity.
 */
#include "BinauralRig.h"

#include "engine/binaural/HrtfSetExchange.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Tavi::BinauralTesting
{
namespace
{

HrtfSet scaled (const HrtfSet& set, float gain)
{
    HrtfSet s = set;
    for (auto& v : s.left)
        v *= gain;
    for (auto& v : s.right)
        v *= gain;
    return s;
}

// One audio block: the set from the exchange, rendered for a source at (x, y).
struct AudioSide
{
    explicit AudioSide (double rate) { renderer.prepare (rate); }

    float block (HrtfSetExchange& exchange, float x, float y)
    {
        // Fetched once per block, so the whole block is rendered with one set even if another is
        // published meanwhile. With no set the peak is 0 and the output arrays stay untouched.
        const auto* set = exchange.current();
        if (set == nullptr)
            return 0.0f;
        std::fill (std::begin (xs), std::end (xs), x);
        std::fill (std::begin (ys), std::end (ys), y);
        renderer.process (*set, in, xs, ys, depth, outL, outR, delayL, delayR, blockSize);
        float peak = 0.0f;
        for (const float v : outR)
            peak = std::max (peak, std::abs (v));
        return peak;
    }

    static constexpr int blockSize = 256;
    BinauralRenderer renderer;
    // Not initialised here: withInput() has to fill in and depth before the first block(), which
    // itself fills only xs and ys.
    float in[blockSize], xs[blockSize], ys[blockSize], depth[blockSize], outL[blockSize], outR[blockSize];
    float delayL[blockSize], delayR[blockSize];

    AudioSide& withInput (float level)
    {
        std::fill (std::begin (in), std::end (in), level);
        std::fill (std::begin (depth), std::end (depth), 1.0f);
        return *this;
    }
};

TEST (BinauralSwap, ANewSetTakesOverWithoutAllocationOrLock)
{
    constexpr double rate = 48000.0;
    HrtfSetExchange exchange;
    AudioSide audio (rate);
    audio.withInput (0.25f);
    exchange.publish (PreparedHrtf::make (builtInSet(), rate));

    const auto side = towards (70.0);
    float before = 0.0f, after = 0.0f;
    long allocations = 0, locks = 0;
    {
        // The counters enclose the rendering alone, so preparing and publishing the second set
        // between the two scopes is not counted.
        Testing::ScopedAllocationCounter allocationCounter;
        Testing::ScopedLockCounter lockCounter;
        // Each pass overwrites the peak, so the value kept is that of the twentieth block, 4864
        // samples after the start, when the onset is past.
        for (int i = 0; i < 20; ++i)
            before = audio.block (exchange, side.x, side.y);
        allocations += allocationCounter.getCount();
        locks += lockCounter.getCount();
    }

    // The message thread prepares a quieter set and hands it over.
    exchange.publish (PreparedHrtf::make (scaled (builtInSet(), 0.5f), rate));
    {
        Testing::ScopedAllocationCounter allocationCounter;
        Testing::ScopedLockCounter lockCounter;
        for (int i = 0; i < 20; ++i)
            after = audio.block (exchange, side.x, side.y);
        allocations += allocationCounter.getCount();
        locks += lockCounter.getCount();
    }
    exchange.collect();

    EXPECT_EQ (allocations, 0);
    if (Testing::ScopedLockCounter::countsLocks())
    {
        EXPECT_EQ (locks, 0);
    }
    // Without this, two silent runs would pass the next check, as 0 is within 0 of 0.
    EXPECT_GT (before, 0.01f);
    EXPECT_NEAR (after, 0.5f * before, 1.0e-3f * before);
}

TEST (BinauralSwap, SetsPublishedWhileAudioRunsAreTakenAndFreedSafely)
{
    constexpr double rate = 44100.0;
    HrtfSetExchange exchange;
    exchange.publish (PreparedHrtf::make (builtInSet(), rate));

    std::atomic<bool> stop { false };
    std::atomic<long> audioAllocations { 0 }, audioLocks { 0 }, blocks { 0 };
    std::thread audioThread ([&] {
        // Built before the counters start, because preparing the renderer may allocate.
        AudioSide audio (rate);
        audio.withInput (0.1f);
        Testing::ScopedAllocationCounter allocationCounter;
        Testing::ScopedLockCounter lockCounter;
        float angle = 0.0f;
        while (! stop.load())
        {
            const auto p = towards (angle += 3.0f);
            audio.block (exchange, p.x, p.y);
            ++blocks;
        }
        audioAllocations = allocationCounter.getCount();
        audioLocks = lockCounter.getCount();
    });

    // Sets of different gains (and a different rate's length) in quick succession.
    for (int i = 0; i < 30; ++i)
    {
        exchange.publish (PreparedHrtf::make (scaled (builtInSet(), 0.5f + 0.01f * i), i % 3 == 0 ? 32000.0 : rate));
        const long seen = blocks.load();
        // Waits for three more finished blocks. With seen = 10, block 11 may have begun with the
        // old set, but 12 and 13 began after the publish.
        while (blocks.load() < seen + 3)
            std::this_thread::yield();
    }
    stop = true;
    // Joining before collect() means no block is still using a set, and the two counts are stored
    // by then.
    audioThread.join();
    exchange.collect();

    EXPECT_EQ (audioAllocations.load(), 0);
    if (Testing::ScopedLockCounter::countsLocks())
    {
        EXPECT_EQ (audioLocks.load(), 0);
    }
}

TEST (BinauralSwap, ASetLongerThanTheRendererWasPreparedForIsSilent)
{
    // Prepared for 32 kHz, handed a set prepared at 96 kHz (three times the taps).
    BinauralRenderer renderer;
    renderer.prepare (32000.0);
    const auto set = PreparedHrtf::make (builtInSet(), 96000.0);
    // Checks the premise: if the set fitted, the silence below would prove nothing.
    ASSERT_GT (set->getLength(), PreparedHrtf::capacityFor (32000.0));

    float in[64], pos[64], depth[64], outL[64], outR[64], delayL[64], delayR[64];
    std::fill (std::begin (in), std::end (in), 1.0f);
    std::fill (std::begin (pos), std::end (pos), 0.5f);
    std::fill (std::begin (depth), std::end (depth), 1.0f);
    renderer.process (*set, in, pos, pos, depth, outL, outR, delayL, delayR, 64);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ (outL[n] + outR[n], 0.0f);
}

} // namespace
} // namespace Tavi::BinauralTesting
