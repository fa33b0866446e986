#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Sanitizers bring their own malloc and operator new (ThreadSanitizer's cannot be replaced);
// there, the allocator's own hooks count every allocation. gcc names the sanitizers with
// __SANITIZE_*__ macros, clang (before 15) only through __has_feature.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define TAVI_SANITIZED_BUILD 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__) || defined(TAVI_SANITIZED_BUILD)
 #define TAVI_SANITIZER_HOOKS 1
 #define TAVI_COUNT_MALLOC 1
#elif defined(__GLIBC__)
 #define TAVI_SANITIZER_HOOKS 0
 #define TAVI_COUNT_MALLOC 1
#else
 #define TAVI_SANITIZER_HOOKS 0
 #define TAVI_COUNT_MALLOC 0
#endif

namespace
{
    constinit thread_local int armedDepth = 0;
    constinit thread_local long allocationCount = 0;

    inline void noteAllocation() noexcept
    {
        if (armedDepth > 0)
            ++allocationCount;
    }
}

#if TAVI_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                        void (*) (const volatile void*));

namespace
{
    void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
    void onFree (const volatile void*) {}
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
}
#else

#if TAVI_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}

namespace { inline void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); } }
#else
namespace { inline void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); } }
#endif

namespace
{
    void* allocateOrNull (std::size_t size) noexcept
    {
        noteAllocation();
        return rawAllocate (size == 0 ? 1 : size);
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
    {
        noteAllocation();
        void* pointer = nullptr;
        const auto align = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*) : static_cast<std::size_t> (alignment);
        return posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
    }

    void* allocate (std::size_t size)
    {
        if (auto* pointer = allocateOrNull (size))
            return pointer;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (auto* pointer = allocateAlignedOrNull (size, alignment))
            return pointer;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif // TAVI_SANITIZER_HOOKS

namespace Tavi::Testing
{

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (allocationCount)
{
    ++armedDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --armedDepth;
}

long ScopedAllocationCounter::getCount() const noexcept
{
    return allocationCount - startCount;
}

bool ScopedAllocationCounter::countsMalloc() noexcept
{
    return TAVI_COUNT_MALLOC != 0;
}

} // namespace Tavi::Testing
