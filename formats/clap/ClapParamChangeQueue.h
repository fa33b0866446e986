#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Tavi::Clap
{

// One parameter change made by the plug-in itself, on its way to the host.
struct ParamChange
{
    enum class Kind : uint8_t
    {
        gestureBegin,
        value,
        gestureEnd
    };

    Kind kind = Kind::value;
    int index = 0;          // parameter index in the processor's list
    float normalised = 0.0f; // for Kind::value
};

// Carries the plug-in's own parameter changes from the threads that make them (message thread,
// possibly others) to the one that reports them to the host (audio thread in process, or
// whichever thread runs flush). The reader never waits: writers serialise among themselves with
// a spin lock that the reader never takes.
//
// When the host drains too rarely the queue fills up. It then drops new gestures together with
// their ends, and drops values but remembers that it did (takeDroppedValues), so the owner can
// ask the host to re-read every value. Room for the end of every gesture already queued is kept
// back, so the host never sees a gesture begin without its end.
class ParamChangeQueue
{
public:
    static constexpr int capacity = 1024;

    explicit ParamChangeQueue (int numParameters)
        : openGestures ((size_t) juce::jmax (0, numParameters)),
          droppedGestures ((size_t) juce::jmax (0, numParameters))
    {
    }

    bool pushGestureBegin (int index) noexcept
    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        if (! isValid (index))
            return false;

        if (fifo.getFreeSpace() <= outstandingEnds + 1)
        {
            ++droppedGestures[(size_t) index];
            return false;
        }

        write ({ ParamChange::Kind::gestureBegin, index, 0.0f });
        ++openGestures[(size_t) index];
        ++outstandingEnds;
        return true;
    }

    bool pushValue (int index, float normalised) noexcept
    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        if (! isValid (index))
            return false;

        if (fifo.getFreeSpace() <= outstandingEnds)
        {
            valuesDropped.store (true);
            return false;
        }

        write ({ ParamChange::Kind::value, index, normalised });
        return true;
    }

    bool pushGestureEnd (int index) noexcept
    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        if (! isValid (index))
            return false;

        if (droppedGestures[(size_t) index] > 0)
        {
            --droppedGestures[(size_t) index];
            return false;
        }

        if (openGestures[(size_t) index] == 0 || fifo.getFreeSpace() == 0)
            return false;

        write ({ ParamChange::Kind::gestureEnd, index, 0.0f });
        --openGestures[(size_t) index];
        --outstandingEnds;
        return true;
    }

    // Hands the queued changes in order to emit (bool (const ParamChange&)). A change that emit
    // refuses stays queued, and so do the ones after it. Lock-free and allocation-free.
    template <typename Emit>
    int drain (Emit&& emit) noexcept
    {
        int emitted = 0;
        while (fifo.getNumReady() > 0)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            fifo.prepareToRead (1, start1, size1, start2, size2);
            if (size1 < 1 || ! emit (buffer[(size_t) start1]))
                break;
            fifo.finishedRead (1);
            ++emitted;
        }
        return emitted;
    }

    // True once after values were dropped since the last call.
    bool takeDroppedValues() noexcept { return valuesDropped.exchange (false); }

    int getNumQueued() const noexcept { return fifo.getNumReady(); }

private:
    bool isValid (int index) const noexcept { return index >= 0 && index < (int) openGestures.size(); }

    void write (const ParamChange& change) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        jassert (size1 == 1);
        buffer[(size_t) start1] = change;
        fifo.finishedWrite (1);
    }

    juce::AbstractFifo fifo { capacity };
    std::array<ParamChange, (size_t) capacity> buffer {};
    juce::SpinLock writerLock;

    // Writer-side bookkeeping, guarded by writerLock.
    std::vector<int> openGestures;    // gestures queued without their end yet
    std::vector<int> droppedGestures; // gestures dropped whose end is still to come
    int outstandingEnds = 0;

    std::atomic<bool> valuesDropped { false };
};

} // namespace Tavi::Clap
