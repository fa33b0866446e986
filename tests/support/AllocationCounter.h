#pragma once

namespace Tavi::Testing
{

// Counts the heap allocations made on the calling thread while it is alive: every form of
// operator new and malloc, calloc and realloc (in sanitizer builds through the allocator's
// hooks). Scopes may nest.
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

    // Whether malloc and friends are counted as well as operator new in this build.
    static bool countsMalloc() noexcept;

private:
    long startCount;
};

} // namespace Tavi::Testing
