#pragma once

#include "formats/clap/ClapExtensions.h"

#include <clap/ext/timer-support.h>

#include <juce_events/juce_events.h>

#include <vector>

namespace Tavi::Clap
{

// Runs JUCE's message loop on the host's main thread, the way a Linux host expects of a plug-in:
// JUCE's file descriptors (its message queue, the X display) are registered with the host's
// posix-fd-support, and a host timer dispatches whatever is pending. JUCE timers, the processor's
// housekeeping and the editor therefore run whether or not a window is open.
//
// One per plug-in instance; all instances share JUCE, so the descriptors are registered with one
// instance's host at a time and move to another instance when that one goes.
class HostEventLoop
{
public:
    static constexpr uint32_t timerPeriodMs = 10;

    // Main thread, after JUCE's message manager exists.
    explicit HostEventLoop (const clap_host_t& host);
    ~HostEventLoop();

    void onTimer (clap_id timerId);
    void onFd (int fd, clap_posix_fd_flags_t flags);

    // True when the host drives the loop (it gave a timer).
    bool isDriven() const noexcept { return timerId != CLAP_INVALID_ID; }

    // Dispatches every pending JUCE message and descriptor callback. Main thread.
    static void dispatchPending();

private:
    class Shared;
    friend class Shared;

    void registerFds (const std::vector<int>& wanted);
    void unregisterAllFds();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;
    juce::SharedResourcePointer<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (HostEventLoop)
};

} // namespace Tavi::Clap
