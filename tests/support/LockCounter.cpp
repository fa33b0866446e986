#include "support/LockCounter.h"

#include <pthread.h>
#include <semaphore.h>

// Sanitizers intercept these calls themselves; wrapping them there would bypass them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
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

    inline void noteLock() noexcept
    {
        if (armedDepth > 0)
            ++lockCount;
    }
} // namespace

#if TAVI_COUNT_LOCKS
// glibc's own entry points, which the wrappers below forward to.
extern "C"
{
    int __pthread_mutex_lock (pthread_mutex_t*);
    int __pthread_rwlock_rdlock (pthread_rwlock_t*);
    int __pthread_rwlock_wrlock (pthread_rwlock_t*);

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        noteLock();
        return __pthread_mutex_lock (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        noteLock();
        return __pthread_rwlock_rdlock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        noteLock();
        return __pthread_rwlock_wrlock (l);
    }
}
#endif

namespace Tavi::Testing
{

ScopedLockCounter::ScopedLockCounter() noexcept : startCount (lockCount) { ++armedDepth; }
ScopedLockCounter::~ScopedLockCounter() { --armedDepth; }
long ScopedLockCounter::getCount() const noexcept { return lockCount - startCount; }
bool ScopedLockCounter::countsLocks() noexcept { return TAVI_COUNT_LOCKS != 0; }

} // namespace Tavi::Testing
