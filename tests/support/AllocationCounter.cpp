/*
 * Replaces the allocation functions of the program with ones that note each call and then pass it
 * on to the real allocator. Notes go into per-thread counters, and only while at least one
 * ScopedAllocationCounter is alive on that thread; a scope remembers the counters at its start and
 * reports the difference. The build decides what is replaced: the allocator's hooks alone,
 * operator new and delete, or these together with glibc's malloc family. Each path must note a
 * call exactly once and must not allocate while doing so.
 */
#include "support/AllocationCounter.h"
#include "support/SanitizerBuild.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Sanitizers bring their own malloc; wrapping it there would bypass them.
#if TAVI_SANITIZED_BUILD
 #define TAVI_COUNT_MALLOC 0
#elif defined(__GLIBC__)
 // glibc also offers its allocator under __libc_ names, which lets the replacements below reach it
 // without calling themselves.
 #define TAVI_COUNT_MALLOC 1
#else
 #define TAVI_COUNT_MALLOC 0
#endif

namespace
{
    // The number of live scopes on this thread. With constinit the variables need no
    // initialisation at run time, which matters because they are read inside malloc itself.
    constinit thread_local int armedDepth = 0;
    // Never reset, since every live scope measures from its own starting value.
    constinit thread_local long allocationCount = 0;
    constinit thread_local long freeCount = 0;

    // The code addresses that made the counted calls, for telling a host's calls from a plug-in's.
    constexpr int maxCallers = 1024;
    // A fixed array, because a growing container would allocate from within the allocation
    // functions. Allocations and releases share it in call order.
    constinit thread_local const void* callers[maxCallers] {};
    constinit thread_local int numCallers = 0;

    // Once the array is full further callers are dropped, while the counts go on.
    inline void noteCaller (const void* caller) noexcept
    {
        if (numCallers < maxCallers)
            callers[numCallers++] = caller;
    }

    __attribute__ ((always_inline)) inline void noteAllocation (const void* caller) noexcept
    {
        if (armedDepth > 0)
        {
            ++allocationCount;
            noteCaller (caller);
        }
    }

    // Releasing a null pointer frees nothing and is not counted.
    __attribute__ ((always_inline)) inline void noteFree (void* pointer, const void* caller) noexcept
    {
        if (pointer != nullptr && armedDepth > 0)
        {
            ++freeCount;
            noteCaller (caller);
        }
    }
}

#if TAVI_FIXED_OPERATOR_NEW
// The allocator's hooks see every allocation and release, though not who made it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                        void (*) (const volatile void*));
namespace
{
    // The hook is not told who called, so null is stored as the caller; recordsCallers() returns
    // false in this build.
    void onMalloc (const volatile void*, std::size_t) { noteAllocation (nullptr); }
    void onFree (const volatile void* pointer) { noteFree (const_cast<void*> (pointer), nullptr); }
    // The initialiser is there for its side effect: it installs the hooks during static
    // initialisation, before main runs the tests.
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
}
#else

#if TAVI_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    // Noted before the attempt, so a failed allocation counts as well.
    void* malloc (std::size_t size)
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and no release, even when the block has to move.
    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation (__builtin_return_address (0));
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        noteFree (pointer, __builtin_return_address (0));
        __libc_free (pointer);
    }
}

namespace
{
    // Calls __libc_malloc and not the malloc above, which would count the same operator new a
    // second time.
    inline void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
    inline void rawFree (void* pointer, const void* caller) noexcept
    {
        noteFree (pointer, caller);
        __libc_free (pointer);
    }
}
#else
namespace
{
    inline void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
    inline void rawFree (void* pointer, const void* caller) noexcept
    {
        noteFree (pointer, caller);
        std::free (pointer);
    }
}
#endif

namespace
{
    // A size of 0 becomes 1, because malloc (0) may return null, which allocate() would take for a
    // failure.
    void* allocateOrNull (std::size_t size, const void* caller) noexcept
    {
        noteAllocation (caller);
        return rawAllocate (size == 0 ? 1 : size);
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment, const void* caller) noexcept
    {
        noteAllocation (caller);
        void* pointer = nullptr;
        // posix_memalign accepts no alignment smaller than a pointer, so with 8-byte pointers a
        // request for 2 is raised to 8.
        const auto align = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*) : static_cast<std::size_t> (alignment);
        return posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
    }

    void* allocate (std::size_t size, const void* caller)
    {
        if (auto* pointer = allocateOrNull (size, caller))
            return pointer;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment, const void* caller)
    {
        if (auto* pointer = allocateAlignedOrNull (size, alignment, caller))
            return pointer;
        throw std::bad_alloc();
    }
}

// Each operator takes the return address itself; taken in a helper that is not inlined, it would
// point into this file and not at the code that asked for memory.
void* operator new (std::size_t size) { return allocate (size, __builtin_return_address (0)); }
void* operator new[] (std::size_t size) { return allocate (size, __builtin_return_address (0)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, __builtin_return_address (0)); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, __builtin_return_address (0)); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, __builtin_return_address (0)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, __builtin_return_address (0)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a, __builtin_return_address (0)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a, __builtin_return_address (0)); }

// Every form of delete can share rawFree, since free takes blocks from both malloc and
// posix_memalign and needs neither size nor alignment.
void operator delete (void* p) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete (void* p, std::size_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::size_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete (void* p, const std::nothrow_t&) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete (void* p, std::align_val_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::align_val_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p, __builtin_return_address (0)); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p, __builtin_return_address (0)); }
#endif

namespace Tavi::Testing
{

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (allocationCount), startFreeCount (freeCount), startCallers (numCallers)
{
    ++armedDepth;
}

// Only the outermost scope empties the caller list; an inner one leaves it, as the scope around it
// still reports those calls.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    if (--armedDepth == 0)
        numCallers = 0;
}

long ScopedAllocationCounter::getCount() const noexcept
{
    return allocationCount - startCount;
}

long ScopedAllocationCounter::getFreeCount() const noexcept
{
    return freeCount - startFreeCount;
}

std::vector<const void*> ScopedAllocationCounter::getCallers() const
{
    // The range is fixed before the vector allocates, so its own allocation is missing from the
    // result but does raise a later getCount(). The minimum keeps the range from running backwards
    // if numCallers is below the start, as it can be on another thread.
    return std::vector<const void*> (callers + std::min (startCallers, numCallers), callers + numCallers);
}

bool ScopedAllocationCounter::countsMalloc() noexcept
{
    return TAVI_COUNT_MALLOC != 0;
}

bool ScopedAllocationCounter::recordsCallers() noexcept
{
    return TAVI_FIXED_OPERATOR_NEW == 0;
}

} // namespace Tavi::Testing
