#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Tavi
{

// The source's field positions at a fixed rate, for drawing its path: the audio thread
// publishes one point every 1/pointsPerSecond s of audio into a fixed ring, and readers copy
// what is new since their last read. One writer, any number of readers; no locks, no
// allocation. Points a reader fell too far behind on are skipped, never torn.
class PositionRing
{
public:
    static constexpr int capacity = 1024; // a power of two: about two seconds of points
    static constexpr double pointsPerSecond = 500.0;

    struct Point
    {
        float x = 0.0f, y = 0.0f;
    };

    // Audio thread: the positions of a run of consecutive samples.
    void publish (const float* x, const float* y, int numSamples, double sampleRate) noexcept
    {
        if (sampleRate != intervalRate) // worked out again only when the rate changes
        {
            intervalRate = sampleRate;
            interval = std::max (1, (int) std::lround (sampleRate / pointsPerSecond));
        }
        int i = std::min (samplesToNext, interval) - 1;
        auto w = written.load (std::memory_order_relaxed);

        for (; i < numSamples; i += interval)
        {
            // Orders the previous index's publication before this slot's overwrite, for the
            // readers' check below.
            std::atomic_thread_fence (std::memory_order_release);
            auto& slot = slots[(size_t) (w & mask)];
            slot.x.store (x[i], std::memory_order_relaxed);
            slot.y.store (y[i], std::memory_order_relaxed);
            written.store (++w, std::memory_order_release);
        }
        samplesToNext = i - numSamples + 1;
    }

    // Any thread: a jump of the motion (a program change, a restored state) that a drawn
    // path should not connect across.
    void markJump() noexcept { jumps.fetch_add (1, std::memory_order_relaxed); }
    std::uint32_t getJumpCount() const noexcept { return jumps.load (std::memory_order_relaxed); }

    // The number of points published so far; a reader's cursor starts from it.
    std::uint64_t getWriteCount() const noexcept { return written.load (std::memory_order_acquire); }

    // Copies the points published since cursor (at most maxPoints, the newest) into out, oldest
    // first, and moves the cursor past them. Returns how many were copied.
    int readSince (std::uint64_t& cursor, Point* out, int maxPoints) const noexcept
    {
        const auto end = written.load (std::memory_order_acquire);
        auto start = std::min (std::max (cursor, oldestHeld (end)), end);
        if (end - start > (std::uint64_t) maxPoints)
            start = end - (std::uint64_t) std::max (0, maxPoints);

        int n = 0;
        for (auto i = start; i < end; ++i)
        {
            const auto& slot = slots[(size_t) (i & mask)];
            out[n++] = { slot.x.load (std::memory_order_relaxed), slot.y.load (std::memory_order_relaxed) };
        }

        // Slots the writer reached while they were copied hold newer points: drop them.
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto firstIntact = oldestHeld (written.load (std::memory_order_relaxed) + 1);
        const int lost = firstIntact > start ? (int) std::min<std::uint64_t> (firstIntact - start, (std::uint64_t) n) : 0;
        for (int k = lost; k < n; ++k)
            out[k - lost] = out[k];

        cursor = end;
        return n - lost;
    }

private:
    static constexpr std::uint64_t mask = capacity - 1;
    static_assert ((capacity & (capacity - 1)) == 0);

    static std::uint64_t oldestHeld (std::uint64_t end) noexcept { return end > (std::uint64_t) capacity ? end - capacity : 0; }

    struct Slot
    {
        std::atomic<float> x { 0.0f }, y { 0.0f };
    };

    std::array<Slot, capacity> slots {};
    std::atomic<std::uint64_t> written { 0 };
    std::atomic<std::uint32_t> jumps { 0 };
    int samplesToNext = std::numeric_limits<int>::max(); // audio thread only; the first point ends the first interval
    double intervalRate = 0.0; // audio thread only: the rate interval was worked out for
    int interval = 1;
};

} // namespace Tavi
