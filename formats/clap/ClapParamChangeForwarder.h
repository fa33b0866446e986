#pragma once

#include "formats/clap/ClapParamChangeQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace Tavi::Clap
{

// Listens to the processor and queues every parameter change and gesture that the plug-in makes
// itself (editor, presets, MIDI, Mutate) for the host. Changes the host asked for are applied
// inside a HostChange scope on the applying thread and are not echoed back.
class ParamChangeForwarder : private juce::AudioProcessorListener
{
public:
    ParamChangeForwarder (juce::AudioProcessor& processorToWatch, ParamChangeQueue& queueToFill)
        : processor (processorToWatch), queue (queueToFill)
    {
        processor.addListener (this);
    }

    ~ParamChangeForwarder() override { processor.removeListener (this); }

    // Called on the writing thread after a change was queued (or dropped).
    std::function<void()> onQueued;
    // Called for the processor's other change reports (program, latency, non-parameter state).
    std::function<void (const juce::AudioProcessorListener::ChangeDetails&)> onProcessorChanged;

    // Marks the current thread as applying host changes for the scope's lifetime. Lock-free.
    class HostChange
    {
    public:
        explicit HostChange (ParamChangeForwarder& f) noexcept : owner (f)
        {
            const auto self = std::this_thread::get_id();
            for (auto& s : owner.hostThreads)
            {
                auto expected = std::thread::id();
                if (s.compare_exchange_strong (expected, self))
                {
                    slot = &s;
                    break;
                }
            }
        }

        ~HostChange()
        {
            if (slot != nullptr)
                slot->store (std::thread::id());
        }

        HostChange (const HostChange&) = delete;
        HostChange& operator= (const HostChange&) = delete;

    private:
        ParamChangeForwarder& owner;
        std::atomic<std::thread::id>* slot = nullptr;
    };

private:
    bool isHostChange() const noexcept
    {
        const auto self = std::this_thread::get_id();
        for (const auto& s : hostThreads)
            if (s.load() == self)
                return true;
        return false;
    }

    void queued()
    {
        if (onQueued)
            onQueued();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        if (isHostChange())
            return;
        queue.pushValue (index, newValue);
        queued();
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (isHostChange())
            return;
        queue.pushGestureBegin (index);
        queued();
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (isHostChange())
            return;
        queue.pushGestureEnd (index);
        queued();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (onProcessorChanged)
            onProcessorChanged (details);
    }

    juce::AudioProcessor& processor;
    ParamChangeQueue& queue;
    std::array<std::atomic<std::thread::id>, 4> hostThreads {};

    static_assert (std::atomic<std::thread::id>::is_always_lock_free);
};

} // namespace Tavi::Clap
