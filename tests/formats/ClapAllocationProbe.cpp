#include "formats/ClapAllocationProbe.h"

#include <cstddef>

// The heap entry points are replaced for the whole test executable by thin forwards to glibc's
// own allocator that count calls on threads with an active probe. Replacing malloc (not operator
// new) also sees the framework's HeapBlock buffers, which allocate with malloc directly.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TAVI_ALLOCATION_PROBE 0
#else
 #define TAVI_ALLOCATION_PROBE 1
#endif

namespace
{
    struct ThreadCounts
    {
        bool counting;
        int allocations;
        int deallocations;
    };

    thread_local ThreadCounts counts {};
} // namespace

#if TAVI_ALLOCATION_PROBE
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        if (counts.counting)
            ++counts.allocations;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        if (counts.counting)
            ++counts.allocations;
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        if (counts.counting)
            ++counts.allocations;
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        if (counts.counting && pointer != nullptr)
            ++counts.deallocations;
        __libc_free (pointer);
    }
}
#endif

namespace Tavi::Testing
{

ClapAllocationProbe::ClapAllocationProbe() noexcept
    : allocationsAtStart (counts.allocations), deallocationsAtStart (counts.deallocations), wasCounting (counts.counting)
{
    counts.counting = true;
}

ClapAllocationProbe::~ClapAllocationProbe()
{
    counts.counting = wasCounting;
}

bool ClapAllocationProbe::isAvailable() noexcept
{
    return TAVI_ALLOCATION_PROBE != 0;
}

int ClapAllocationProbe::allocations() const noexcept
{
    return counts.allocations - allocationsAtStart;
}

int ClapAllocationProbe::deallocations() const noexcept
{
    return counts.deallocations - deallocationsAtStart;
}

} // namespace Tavi::Testing
