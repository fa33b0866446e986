/*
 * Counts lock calls by defining glibc's pthread lock functions under their own names, so calls
 * that resolve here are noted and then passed on to the real functions found with dlsym. Noting
 * happens only on a thread with a live scope object, since the depth, count and caller list are
 * thread-local. A scope remembers where both stood when it began and reports the difference, which
 * is what lets scopes nest.
 */
#include "support/LockCounter.h"
#include "support/SanitizerBuild.h"

#include <algorithm>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

// Sanitizers intercept these calls themselves; wrapping them there would bypass them.
#if TAVI_SANITIZED_BUILD
 #define TAVI_COUNT_LOCKS 0
#elif defined(__GLIBC__)
 #define TAVI_COUNT_LOCKS 1
#else
 #define TAVI_COUNT_LOCKS 0
#endif

namespace
{
    constinit thread_local int armedDepth = 0;
    constinit thread_local long lockCount = 0;

    constexpr int maxCallers = 1024;
    constinit thread_local const void* callers[maxCallers] {};
    constinit thread_local int numCallers = 0;

    __attribute__ ((always_inline)) inline void noteLock (const void* caller) noexcept
    {
        if (armedDepth > 0)
        {
            ++lockCount;
            // Past 1024 callers the count still rises but further addresses are dropped; the fixed
            // array means that recording allocates nothing.
            if (numCallers < maxCallers)
                callers[numCallers++] = caller;
        }
    }
} // namespace

#if TAVI_COUNT_LOCKS
namespace
{
    // glibc's own functions, looked up once before main so no counted call has to.
    template <typename Fn>
    Fn next (const char* name) noexcept { return reinterpret_cast<Fn> (::dlsym (RTLD_NEXT, name)); }

    using MutexLock = int (*) (pthread_mutex_t*);
    using RwLock = int (*) (pthread_rwlock_t*);
    const MutexLock realMutexLock = next<MutexLock> ("pthread_mutex_lock");
    const RwLock realReadLock = next<RwLock> ("pthread_rwlock_rdlock");
    const RwLock realWriteLock = next<RwLock> ("pthread_rwlock_wrlock");
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        noteLock (__builtin_return_address (0));
        return realMutexLock (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        noteLock (__builtin_return_address (0));
        return realReadLock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        noteLock (__builtin_return_address (0));
        return realWriteLock (l);
    }
}
#endif

namespace Tavi::Testing
{

ScopedLockCounter::ScopedLockCounter() noexcept : startCount (lockCount), startCallers (numCallers) { ++armedDepth; }

ScopedLockCounter::~ScopedLockCounter()
{
    // Only the outermost scope empties the list, because an enclosing scope's start index still
    // points into it. lockCount is not reset: a scope begun at 5 and read at 7 reports 2.
    if (--armedDepth == 0)
        numCallers = 0;
}

std::vector<const void*> ScopedLockCounter::getCallers() const
{
    return std::vector<const void*> (callers + std::min (startCallers, numCallers), callers + numCallers);
}
long ScopedLockCounter::getCount() const noexcept { return lockCount - startCount; }
bool ScopedLockCounter::countsLocks() noexcept { return TAVI_COUNT_LOCKS != 0; }

} // namespace Tavi::Testing
