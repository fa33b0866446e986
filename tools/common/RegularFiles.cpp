/*
 * Reads user files only if they are regular files, either whole into memory through the plug-in's
 * readers or as a stream over a descriptor opened here. Failures come back as a result whose
 * message names the file. The stream takes over the descriptor and closes it when destroyed.
 */
#include "tools/common/RegularFiles.h"
#include "tools/common/PendingOutputFile.h"
#include "presets/UserFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tavi::Tools
{

namespace
{
    // An open descriptor of a regular file, closed on destruction.
    class RegularFileInputStream : public juce::InputStream
    {
    public:
        // The length is the size found at opening; bytes appended to the file later are not read.
        RegularFileInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
        ~RegularFileInputStream() override { ::close (fd); }

        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return position >= length; }
        juce::int64 getPosition() override { return position; }

        // A position out of range is clamped, not refused: with a length of 100, seeking to 150
        // lands on 100 and still returns true.
        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((juce::int64) 0, length, newPosition);
            return true;
        }

        // Loops because pread may deliver less than asked. The request stops at the known length:
        // at position 90 of 100, a read of 64 asks for 10 bytes.
        int read (void* destBuffer, int maxBytesToRead) override
        {
            auto* dest = static_cast<char*> (destBuffer);
            int total = 0;
            while (total < maxBytesToRead && position < length)
            {
                const auto n = ::pread (fd, dest + total, (size_t) juce::jmin ((juce::int64) (maxBytesToRead - total), length - position),
                                        (off_t) position);
                // A signal that arrives before any data is no failure, so the same read is tried
                // again.
                if (n < 0 && errno == EINTR)
                    continue;
                // An error, or a file that has become shorter since it was opened, ends the read
                // with the bytes gathered so far.
                if (n <= 0)
                    break;
                total += (int) n;
                position += n;
            }
            return total;
        }

    private:
        int fd;
        juce::int64 length;
        juce::int64 position = 0;
    };

    juce::Result failure (const juce::File& file, const juce::String& why)
    {
        return juce::Result::fail ("cannot read " + quoted (file) + ": " + why);
    }

    // Opens without blocking (a FIFO would wait for a writer) and keeps only a regular file.
    int openRegular (const juce::File& file, juce::int64& size, juce::Result& result)
    {
        result = juce::Result::ok();
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            result = failure (file, errno == ENOENT ? juce::String ("no such file") : juce::String (std::strerror (errno)));
            return -1;
        }
        struct stat info {};
        // The check is made on the open descriptor, not the path, so it holds for the very file
        // that will be read even if the path is replaced meanwhile. If fstat fails, info stays
        // zeroed and the message is "not a regular file".
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            result = failure (file, S_ISDIR (info.st_mode) ? "it is a folder" : "not a regular file");
            return -1;
        }
        // Reads from here on may block as on any file.
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        size = (juce::int64) info.st_size;
        return fd;
    }
} // namespace

juce::Result readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    // The plug-in's own reader of user files, so tools and plug-in refuse the same files.
    juce::String why;
    if (! Tavi::readRegularFile (file, maxBytes, data, why))
        return failure (file, why);
    // An empty file passes the shared reader but counts as a failure here, so on success data
    // holds at least one byte.
    if (data.isEmpty())
        return failure (file, "the file is empty");
    return juce::Result::ok();
}

juce::Result readPresetText (const juce::File& file, juce::String& text)
{
    juce::String why;
    if (! Tavi::readPresetText (file, text, why))
        return failure (file, why);
    return juce::Result::ok();
}

// Returns null with the reason in result, or a stream with result set to ok. No size limit
// applies, as the content is read piece by piece and not loaded at once.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::Result& result)
{
    juce::int64 size = 0;
    const int fd = openRegular (file, size, result);
    if (fd < 0)
        return nullptr;
    return std::make_unique<RegularFileInputStream> (fd, size);
}

} // namespace Tavi::Tools
