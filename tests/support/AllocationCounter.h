#pragma once

#include <vector>

namespace Tavi::Testing
{

// Counts the heap allocations and releases made on the calling thread while it is alive:
// every form of operator new and delete and, outside sanitizer builds, malloc, calloc,
// realloc and free, in this executable and in every module it loads. Scopes may nest. In
// clang's ThreadSanitizer builds the allocator's hooks do the counting, without callers.
//
//     ScopedAllocationCounter counter;
//     engine.process (...);
//     EXPECT_EQ (counter.getCount(), 0);
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // Allocations on this thread since this counter was made.
    long getCount() const noexcept;

    // Releases (free and every operator delete) on this thread since this counter was made.
    long getFreeCount() const noexcept;

    // The code addresses that made the counted calls (the first 1024 of them), so a test can
    // tell a host's calls from a loaded plug-in's. Call it while the counter is alive.
    std::vector<const void*> getCallers() const;

    // Whether malloc and friends are counted as well as operator new in this build.
    static bool countsMalloc() noexcept;

    // Whether getCallers knows the callers in this build (not under clang's ThreadSanitizer).
    static bool recordsCallers() noexcept;

private:
    long startCount;
    long startFreeCount;
    int startCallers;
};

} // namespace Tavi::Testing
