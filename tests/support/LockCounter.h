#pragma once

#include <vector>

namespace Tavi::Testing
{

// Counts the blocking lock and wait calls made on the calling thread while it is alive:
// pthread mutex and rwlock locks, condition waits and semaphore waits (what the framework's
// critical sections, events and waitable objects come down to). Try-locks are not counted:
// they never block. Scopes may nest.
class ScopedLockCounter
{
public:
    ScopedLockCounter() noexcept;
    ~ScopedLockCounter();

    ScopedLockCounter (const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator= (const ScopedLockCounter&) = delete;

    long getCount() const noexcept;

    // The code addresses that made the counted calls (the first 1024). Call it while alive.
    std::vector<const void*> getCallers() const;

    // Whether this build counts locks at all (sanitizer builds do not).
    static bool countsLocks() noexcept;

private:
    long startCount;
    int startCallers;
};

} // namespace Tavi::Testing
