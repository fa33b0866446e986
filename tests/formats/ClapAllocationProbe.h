#pragma once

#include "support/AllocationCounter.h"

namespace Tavi::Testing
{

// The CLAP tests' view of the shared allocation counter: heap calls made by the current
// thread, in this executable and in the loaded Tavi.clap, while the probe lives.
class ClapAllocationProbe
{
public:
    static bool isAvailable() noexcept { return ScopedAllocationCounter::countsMalloc(); }

    int allocations() const noexcept { return (int) counter.getCount(); }
    int deallocations() const noexcept { return (int) counter.getFreeCount(); }

private:
    ScopedAllocationCounter counter;
};

} // namespace Tavi::Testing
