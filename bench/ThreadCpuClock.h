#pragma once

#include <time.h>

namespace Tavi::Bench
{

// CPU time used by the calling thread, in seconds (not wall-clock time, so other load on the
// machine does not count).
inline double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

} // namespace Tavi::Bench
