#pragma once

#include "engine/binaural/PreparedHrtf.h"

#include <array>
#include <atomic>
#include <memory>

namespace Tavi
{

// Hands prepared sets from the message thread to the audio thread without a lock or an
// allocation on the audio side. The message thread publishes a set; the audio thread takes
// it at its next current() and leaves the set it let go of in a retired slot, which the
// message thread frees (in publish, collect or the destructor). The audio thread keeps the
// set it has when every retired slot is still full and takes the new one a block later.
class HrtfSetExchange
{
public:
    HrtfSetExchange() = default;
    ~HrtfSetExchange();

    HrtfSetExchange (const HrtfSetExchange&) = delete;
    HrtfSetExchange& operator= (const HrtfSetExchange&) = delete;

    // Message thread. A set published before the audio thread took the previous one replaces it.
    void publish (std::unique_ptr<PreparedHrtf> set);

    // Message thread: frees the sets the audio thread has let go of.
    void collect();

    // Audio thread (or whichever single thread renders): the set to render with, nullptr
    // before the first publish.
    const PreparedHrtf* current() noexcept;

private:
    static constexpr int retiredSlots = 4;

    std::atomic<PreparedHrtf*> pending { nullptr };
    std::array<std::atomic<PreparedHrtf*>, retiredSlots> retired {};
    PreparedHrtf* inUse = nullptr; // the audio thread's
};

} // namespace Tavi
