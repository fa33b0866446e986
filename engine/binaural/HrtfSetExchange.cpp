#include "engine/binaural/HrtfSetExchange.h"

namespace Tavi
{

HrtfSetExchange::~HrtfSetExchange()
{
    collect();
    delete pending.exchange (nullptr);
    delete inUse;
}

void HrtfSetExchange::publish (std::unique_ptr<PreparedHrtf> set)
{
    collect();
    // A set still pending was never seen by the audio thread.
    delete pending.exchange (set.release(), std::memory_order_acq_rel);
}

void HrtfSetExchange::collect()
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr, std::memory_order_acq_rel);
}

const PreparedHrtf* HrtfSetExchange::current() noexcept
{
    if (pending.load (std::memory_order_relaxed) == nullptr)
        return inUse;

    // Only this thread fills the retired slots, so an empty one stays empty until it does.
    std::atomic<PreparedHrtf*>* freeSlot = nullptr;
    for (auto& slot : retired)
        if (slot.load (std::memory_order_acquire) == nullptr)
        {
            freeSlot = &slot;
            break;
        }
    if (inUse != nullptr && freeSlot == nullptr)
        return inUse;

    if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        if (inUse != nullptr)
            freeSlot->store (inUse, std::memory_order_release);
        inUse = next;
    }
    return inUse;
}

} // namespace Tavi
