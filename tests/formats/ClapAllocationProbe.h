#pragma once

namespace Tavi::Testing
{

// Counts the heap calls (malloc, calloc, realloc, free, and so every operator new and delete that
// reaches them) that the current thread makes while the probe lives, in this executable and in
// every module it loads. Not available in sanitizer builds, whose runtime owns malloc.
class ClapAllocationProbe
{
public:
    ClapAllocationProbe() noexcept;
    ~ClapAllocationProbe();

    ClapAllocationProbe (const ClapAllocationProbe&) = delete;
    ClapAllocationProbe& operator= (const ClapAllocationProbe&) = delete;

    static bool isAvailable() noexcept;

    int allocations() const noexcept;
    int deallocations() const noexcept;

private:
    int allocationsAtStart = 0;
    int deallocationsAtStart = 0;
    bool wasCounting = false;
};

} // namespace Tavi::Testing
