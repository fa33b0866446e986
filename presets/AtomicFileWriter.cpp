/*
 * Replaces or renames files so that a reader finds either the old content or the new, not a
 * mixture. A write runs in a fixed order: refuse unusable targets, create a temporary file beside
 * the target, fill and flush it, rename it over the target, flush the folder. Each failure before
 * the rename removes the temporary file and leaves the target alone. The system calls report
 * through errno, which is turned into text before any clean-up call can overwrite it.
 */
#include "presets/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Tavi
{

namespace
{
    // Both pointers start as null, and WatchedTemporary tests each before calling it, so nothing
    // happens until a watcher is set.
    TemporaryFileWatcher temporaryWatcher;

    // The watcher knows of the temporary file from its creation until it is renamed or removed.
    struct WatchedTemporary
    {
        explicit WatchedTemporary (const char* path)
        {
            if (temporaryWatcher.onCreated != nullptr)
                temporaryWatcher.onCreated (path);
        }
        ~WatchedTemporary()
        {
            if (temporaryWatcher.onGone != nullptr)
                temporaryWatcher.onGone();
        }
        // A copy would call onGone a second time for the same file.
        WatchedTemporary (const WatchedTemporary&) = delete;
        WatchedTemporary& operator= (const WatchedTemporary&) = delete;
    };
    // Reads errno, so it must run straight after the call that failed.
    juce::String systemReason (const juce::String& what)
    {
        return what + ": " + juce::String (std::strerror (errno));
    }

    // Loops because write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next
    // round starts 4096 bytes further on with 5904 left. A size of zero succeeds without a call.
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                // A return of zero does not set errno, so one is supplied for the caller's
                // message.
                if (written == 0)
                    errno = EIO;
                return false;
            }
            data += written;
            size -= (size_t) written;
        }
        return true;
    }

    int fsyncRetrying (int fd)
    {
        int result;
        do
            result = ::fsync (fd);
        while (result != 0 && errno == EINTR);
        return result;
    }

    // Writes, flushes and checks the temporary file; closes it in every case.
    bool fillTemporary (int fd, const void* data, size_t size, juce::String& reason)
    {
        struct stat info {};
        bool ok = false;

        // mkostemp creates the file readable by its owner alone; 0644 lets others read it too. The
        // chain stops at the first failure, so the reason names that step.
        if (::fchmod (fd, 0644) != 0)
            reason = systemReason ("could not set the file's permissions");
        else if (! writeAll (fd, static_cast<const char*> (data), size))
            reason = systemReason ("could not write the file");
        else if (fsyncRetrying (fd) != 0)
            reason = systemReason ("could not flush the file to disk");
        else if (::fstat (fd, &info) != 0)
            reason = systemReason ("could not check the written file");
        else if ((unsigned long long) info.st_size != (unsigned long long) size)
            reason = "the written file is shorter than its content";
        else
            ok = true;

        // The close comes first in the condition so that it runs even after a failure, while the
        // test of ok keeps an earlier reason from being replaced.
        if (::close (fd) != 0 && ok)
        {
            reason = systemReason ("could not close the file");
            ok = false;
        }
        return ok;
    }

    // A folder fsync makes the rename itself durable. Some file systems cannot fsync a folder
    // (EINVAL); the rename has happened by then, so that is not a failure of the write.
    void flushFolder (const std::string& folder)
    {
        const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        fsyncRetrying (fd);
        ::close (fd);
    }
} // namespace

bool writeFileAtomically (const juce::File& target, const void* data, size_t size, juce::String& reason)
{
    reason.clear();
    if (target == juce::File() || target.getFileName().isEmpty())
    {
        reason = "no file name";
        return false;
    }
    // Checked before anything is created, since a rename cannot put a file over a folder.
    if (target.isDirectory())
    {
        reason = "a folder has that name";
        return false;
    }

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        reason = "could not create the folder " + folder.getFullPathName();
        return false;
    }

    // A short name of its own, so that a target at the file-name length limit still has a temporary.
    std::string temporary = (folder.getFullPathName() + "/" + atomicWriteTemporaryPrefix + "XXXXXX").toStdString();
    // Fills in the six X characters in place, so the string holds the real path from here on. The
    // file must be in the target's folder because rename does not work across file systems.
    const int fd = ::mkostemp (temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        reason = systemReason ("could not create a file in " + folder.getFullPathName());
        return false;
    }
    // Declared after the string whose characters it passes on, and only once the file exists. Its
    // destructor runs on each return below, after the rename or unlink.
    const WatchedTemporary watched (temporary.c_str());

    if (! fillTemporary (fd, data, size, reason))
    {
        ::unlink (temporary.c_str());
        return false;
    }

    if (::rename (temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        // The reason is composed before unlink, which may change errno.
        reason = systemReason ("could not replace the file");
        ::unlink (temporary.c_str());
        return false;
    }

    flushFolder (folder.getFullPathName().toStdString());
    return true;
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to, juce::String& reason)
{
    reason.clear();
    const auto source = from.getFullPathName().toStdString();
    const auto destination = to.getFullPathName().toStdString();

    // The kernel tests the name and renames in one step, so no other process can take the name in
    // between.
    if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0)
    {
        // File systems without the no-replace flag: a hard link is made only when the name is free.
        if (errno != EINVAL && errno != ENOSYS)
        {
            reason = errno == EEXIST ? juce::String ("that name is taken") : systemReason ("could not rename the file");
            return false;
        }
        // Like the rename above, link fails on an existing name. Until the unlink below, both
        // names refer to the same file.
        if (::link (source.c_str(), destination.c_str()) != 0)
        {
            reason = errno == EEXIST ? juce::String ("that name is taken") : systemReason ("could not rename the file");
            return false;
        }
        if (::unlink (source.c_str()) != 0)
        {
            // Drops the new name again, so that the file is left under its old name alone.
            reason = systemReason ("could not rename the file");
            ::unlink (destination.c_str());
            return false;
        }
    }

    flushFolder (to.getParentDirectory().getFullPathName().toStdString());
    return true;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, juce::String& reason)
{
    // The size is in bytes, not characters, so a text with accented letters is written whole.
    return writeFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), reason);
}

void setTemporaryFileWatcher (TemporaryFileWatcher watcher)
{
    temporaryWatcher = watcher;
}

} // namespace Tavi
