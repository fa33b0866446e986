#include "tools/common/Interruption.h"

#include <csignal>

namespace Tavi::Tools
{

namespace
{
    volatile std::sig_atomic_t interrupted = 0;

    extern "C" void onInterrupt (int) { interrupted = 1; }
} // namespace

void catchInterruptions()
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
}

bool wasInterrupted() noexcept
{
    return interrupted != 0;
}

} // namespace Tavi::Tools
