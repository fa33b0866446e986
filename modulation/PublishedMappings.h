#pragma once

#include "modulation/MidiMapping.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace Tavi
{

// A copy of the mapping table for the editor to poll without the audio thread's lock. Every
// writer of the table publishes here while it holds that lock (so one at a time, the audio
// thread's learning included: nothing here waits or allocates); readers copy every field and
// copy again when the sequence count shows that a write overlapped them.
class PublishedMappings
{
public:
    struct View
    {
        MidiMappingEntries entries {}; // the run-time fields (lastValue, lastTriggerMs) are left at their start values
        MidiTarget learnTarget;
        MidiTarget shownTarget;
        int activeCount = 0;
    };

    void publish (const MidiMappingEntries& entries, MidiTarget learnTarget, MidiTarget shownTarget) noexcept
    {
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        int count = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            auto& f = fields[i];
            store (f[active], e.active ? 1 : 0);
            store (f[source], e.source);
            store (f[channel], e.channel);
            store (f[number], e.number);
            store (f[invert], e.invert ? 1 : 0);
            store (f[kind], e.kind);
            store (f[sub], e.sub);
            count += e.active ? 1 : 0;
        }
        store (targets[0], learnTarget.kind);
        store (targets[1], learnTarget.sub);
        store (targets[2], shownTarget.kind);
        store (targets[3], shownTarget.sub);
        activeMappings.store (count, std::memory_order_relaxed);

        sequence.store (s + 2, std::memory_order_release);
    }

    View read() const noexcept
    {
        View v;
        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
            {
                std::this_thread::yield();
                continue;
            }

            for (size_t i = 0; i < v.entries.size(); ++i)
            {
                const auto& f = fields[i];
                auto& e = v.entries[i];
                e.active = load (f[active]) != 0;
                e.source = load (f[source]);
                e.channel = load (f[channel]);
                e.number = load (f[number]);
                e.invert = load (f[invert]) != 0;
                e.kind = load (f[kind]);
                e.sub = load (f[sub]);
            }
            v.learnTarget = { load (targets[0]), load (targets[1]) };
            v.shownTarget = { load (targets[2]), load (targets[3]) };
            v.activeCount = activeMappings.load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                return v;
        }
    }

    // The number of active mappings, as last published.
    int activeCount() const noexcept { return activeMappings.load (std::memory_order_relaxed); }

private:
    enum Field { active, source, channel, number, invert, kind, sub, numFields };
    using Fields = std::array<std::atomic<int>, numFields>;

    static void store (std::atomic<int>& a, int v) noexcept { a.store (v, std::memory_order_relaxed); }
    static int load (const std::atomic<int>& a) noexcept { return a.load (std::memory_order_relaxed); }

    std::atomic<std::uint32_t> sequence { 0 };
    std::array<Fields, maxMidiMappings> fields {};
    std::array<std::atomic<int>, 4> targets {};
    std::atomic<int> activeMappings { 0 };
};

} // namespace Tavi
