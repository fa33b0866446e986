#include "formats/clap/ClapHostEventLoop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <atomic>

namespace juce
{
// JUCE's Linux message pump (juce_linux_Messaging.cpp): runs the callbacks of every descriptor
// that is ready and returns whether there was one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Tavi::Clap
{

// All live loops, and the watch on JUCE's set of descriptors. The descriptors are registered with
// the first loop whose host has posix-fd-support.
class HostEventLoop::Shared : private juce::LinuxEventLoopInternal::Listener
{
public:
    Shared() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }
    ~Shared() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this); }

    void add (HostEventLoop& loop)
    {
        loops.push_back (&loop);
        sync();
    }

    void remove (HostEventLoop& loop)
    {
        loops.erase (std::remove (loops.begin(), loops.end(), &loop), loops.end());
        if (owner == &loop)
        {
            loop.unregisterAllFds();
            owner = nullptr;
        }
        sync();
    }

    // Main thread.
    void syncIfNeeded()
    {
        if (needsSync.exchange (false))
            sync();
    }

private:
    void fdCallbacksChanged() override
    {
        // The host's descriptor calls are main-thread only; elsewhere the next timer tick syncs.
        if (juce::MessageManager::existsAndIsCurrentThread())
            sync();
        else
            needsSync.store (true);
    }

    void sync()
    {
        HostEventLoop* wantedOwner = nullptr;
        for (auto* loop : loops)
            if (loop->fdSupport != nullptr)
            {
                wantedOwner = loop;
                break;
            }

        if (owner != nullptr && owner != wantedOwner)
            owner->unregisterAllFds();

        owner = wantedOwner;
        if (owner != nullptr)
            owner->registerFds (juce::LinuxEventLoopInternal::getRegisteredFds());
    }

    std::vector<HostEventLoop*> loops;
    HostEventLoop* owner = nullptr;
    std::atomic<bool> needsSync { false };
};

HostEventLoop::HostEventLoop (const clap_host_t& h) : host (h)
{
    if (host.get_extension != nullptr)
    {
        timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
        fdSupport = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    }

    if (timers != nullptr && (timers->register_timer == nullptr || timers->unregister_timer == nullptr))
        timers = nullptr;
    if (fdSupport != nullptr
        && (fdSupport->register_fd == nullptr || fdSupport->modify_fd == nullptr || fdSupport->unregister_fd == nullptr))
        fdSupport = nullptr;

    if (timers != nullptr && ! timers->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

    shared->add (*this);
}

HostEventLoop::~HostEventLoop()
{
    shared->remove (*this);

    if (timers != nullptr && timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}

void HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId)
        return;

    shared->syncIfNeeded();
    dispatchPending();
}

void HostEventLoop::onFd (int fd, clap_posix_fd_flags_t)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void HostEventLoop::dispatchPending()
{
    // JUCE's pump spins when its run loop is gone, which it is without a message manager.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Bounded, so a descriptor that stays ready cannot hold the host's main thread.
    for (int i = 0; i < 256; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void HostEventLoop::registerFds (const std::vector<int>& wanted)
{
    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (std::find (wanted.begin(), wanted.end(), *it) == wanted.end())
        {
            fdSupport->unregister_fd (&host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (const int fd : wanted)
        if (std::find (registeredFds.begin(), registeredFds.end(), fd) == registeredFds.end()
            && fdSupport->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.push_back (fd);
}

void HostEventLoop::unregisterAllFds()
{
    for (const int fd : registeredFds)
        fdSupport->unregister_fd (&host, fd);
    registeredFds.clear();
}

} // namespace Tavi::Clap
