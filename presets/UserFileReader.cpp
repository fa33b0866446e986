/*
 * Loads user files through POSIX calls under a size cap and turns preset bytes into text.
 * readPresetText relies on readRegularFile, which opens the path once and makes its checks on that
 * descriptor, so what is checked is also what is read. Failure is a false result with a short
 * phrase as the reason, and the outputs are cleared before any work starts.
 */
#include "presets/UserFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tavi
{

namespace
{
    juce::String tooLarge (size_t maxBytes)
    {
        return "larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes);
    }
} // namespace

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String& reason)
{
    content.reset();
    reason.clear();

    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for ever.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        reason = errno == ENOENT ? juce::String ("no such file")
                                 : juce::String ("could not open the file: ") + juce::String (std::strerror (errno));
        return false;
    }

    struct stat info {};
    bool ok = false;
    if (::fstat (fd, &info) != 0)
        reason = juce::String ("could not check the file: ") + juce::String (std::strerror (errno));
    else if (S_ISDIR (info.st_mode))
        reason = "it is a folder";
    else if (! S_ISREG (info.st_mode))
        reason = "not a regular file";
    else if ((unsigned long long) info.st_size > maxBytes)
        reason = tooLarge (maxBytes);
    else
    {
        // The size may change while reading: read at most one byte past the cap to notice.
        content.setSize ((size_t) info.st_size + 1, false);
        // The spare byte lets an unchanged file finish without growing the buffer: 100 reported
        // bytes give a 101-byte buffer, filled stops at 100 and the next read returns 0.
        size_t filled = 0;
        ok = true;
        while (filled < content.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (content.getData()) + filled, content.getSize() - filled);
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                reason = juce::String ("could not read the file: ") + juce::String (std::strerror (errno));
                ok = false;
                break;
            }
            if (got == 0)
                break;
            filled += (size_t) got;
            if (filled > maxBytes)
            {
                reason = tooLarge (maxBytes);
                ok = false;
                break;
            }
            // A full buffer means the file grew. filled is at most maxBytes here, so the new size
            // is always larger and the next read has room.
            if (filled == content.getSize())
                content.setSize (std::min (content.getSize() * 2, maxBytes + 1), false);
        }
        // Drops the unused tail, so the block's size is the number of bytes read.
        content.setSize (ok ? filled : 0, false);
    }

    ::close (fd);
    if (! ok)
        content.reset();
    return ok;
}

bool readPresetText (const juce::File& file, juce::String& text, juce::String& reason)
{
    text.clear();
    juce::MemoryBlock bytes;
    if (! readRegularFile (file, maxUserFileBytes, bytes, reason))
        return false;
    text = bytes.toString();
    // Bytes that begin with a zero byte decode to an empty string, hence the two reasons.
    if (text.isEmpty())
    {
        reason = bytes.isEmpty() ? "the file is empty" : "the file holds no text";
        return false;
    }
    return true;
}

} // namespace Tavi
