#include "tools/common/Interruption.h"

#include "presets/AtomicFileWriter.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Tavi::Tools
{

namespace
{
    // The handler may run on any thread at any moment, so it reads only fixed storage: a path is
    // copied into its slot before the slot is marked live, and a slot is never used twice.
    constexpr size_t maxPath = 4096;
    std::array<std::array<char, maxPath>, 16> paths {};
    std::array<std::atomic<bool>, 16> live {};
    std::atomic<size_t> slotsTaken { 0 };
    std::array<char, 128> message {};

    // The preset writer's temporary file of the moment (one write at a time in a tool).
    std::array<char, maxPath> writerTemporary {};
    std::atomic<bool> writerTemporaryLive { false };

    void onWriterTemporaryCreated (const char* path)
    {
        const auto length = std::strlen (path);
        if (length >= maxPath)
            return;
        std::memcpy (writerTemporary.data(), path, length + 1);
        writerTemporaryLive.store (true);
    }

    void onWriterTemporaryGone() { writerTemporaryLive.store (false); }

    extern "C" void onInterrupt (int signalNumber)
    {
        for (size_t i = 0; i < paths.size(); ++i)
            if (live[i].load())
                ::unlink (paths[i].data());
        if (writerTemporaryLive.load())
            ::unlink (writerTemporary.data());
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message.data(), std::strlen (message.data()));
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }
} // namespace

void catchInterruptions (const char* toolName)
{
    std::snprintf (message.data(), message.size(), "%s: interrupted\n", toolName);
    setTemporaryFileWatcher ({ onWriterTemporaryCreated, onWriterTemporaryGone });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

RemovedOnInterruption::RemovedOnInterruption (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);
    const auto index = slotsTaken.fetch_add (1);
    if (index >= paths.size() || length >= maxPath)
        return; // never a cut path: it could name another file
    std::memcpy (paths[index].data(), path, length + 1);
    live[index].store (true);
    slot = (int) index;
}

RemovedOnInterruption::~RemovedOnInterruption()
{
    if (slot >= 0)
        live[(size_t) slot].store (false);
}

} // namespace Tavi::Tools
