/*
 * Checks that writeFileAtomically either puts the whole new content in place or leaves the target
 * as it was, gives a reason when it fails, and leaves no temporary file either way. Each test
 * works in a folder that the fixture makes before it and deletes after it, and scans that folder
 * for names with the writer's prefix. The failures come from real file system limits: a name that
 * is too long, a file or folder in the way, and a file-size limit set in a forked child so that
 * the test process keeps its own.
 */
#include "TemporaryFolder.h"
#include "presets/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Tavi::writeFileAtomically;

namespace
{
    class AtomicFileWriter : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        // Everything the writer may have left behind besides the files a case expects.
        juce::StringArray temporaries() const
        {
            // The scan is recursive because a case may write into a subfolder, such as sub/e.txt,
            // and the temporary could lie there.
            juce::StringArray names;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
                if (entry.getFile().getFileName().startsWith (Tavi::atomicWriteTemporaryPrefix))
                    names.add (entry.getFile().getFullPathName());
            return names;
        }

        const juce::File folder = Tavi::Testing::makeTemporaryFolder ("tavi-atomic");
    };

    juce::String longName (int bytes)
    {
        // For 255 bytes the stem gets 244: 122 two-byte letters and no filler. For 256 it gets
        // 245, so one "a" fills the odd byte. The first is the longest name common Unix file
        // systems take, the second is one byte too long.
        juce::String name;
        while (name.getNumBytesAsUTF8() + 2 <= (size_t) bytes - 11)
            name << juce::String::charToString ((juce::juce_wchar) 0xe9); // two bytes each
        while (name.getNumBytesAsUTF8() < (size_t) bytes - 11)
            name << "a";
        return name + ".tavipreset"; // exactly `bytes` bytes
    }
} // namespace

TEST_F (AtomicFileWriter, WritesReplacesOrRefusesAndLeavesNoTemporary)
{
    struct Case
    {
        const char* what;
        juce::String relativePath;
        std::optional<juce::String> before; // content on disk before the write, if any
        juce::String content;
        bool expectOk;
    };
    const juce::String big = juce::String::repeatedString ("0123456789", 100000);

    const Case cases[] = {
        { "new file", "a.txt", std::nullopt, "hello", true },
        { "replaces a longer file", "b.txt", juce::String ("a much longer old content"), "short", true },
        { "empty content", "c.txt", juce::String ("old"), "", true },
        { "a megabyte", "d.txt", juce::String ("old"), big, true },
        { "missing folder is created", "sub/e.txt", std::nullopt, "x", true },
        { "name of 255 bytes", longName (255), std::nullopt, "x", true },
        { "name of 256 bytes", longName (256), std::nullopt, "x", false },
        { "parent is a file", "f.txt/g.txt", std::nullopt, "x", false },
    };

    // f.txt must exist as a file before the loop, or the last case would just have its missing
    // folder created, as sub/ is.
    folder.getChildFile ("f.txt").replaceWithText ("a file, not a folder");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = folder.getChildFile (c.relativePath);
        if (c.before)
        {
            ASSERT_TRUE (target.replaceWithText (*c.before));
        }

        juce::String reason;
        EXPECT_EQ (writeFileAtomically (target, c.content, reason), c.expectOk);
        EXPECT_EQ (reason.isEmpty(), c.expectOk) << reason;
        const auto expected = c.expectOk ? c.content : c.before.value_or (juce::String());
        if (c.expectOk || c.before)
        {
            EXPECT_EQ (target.loadFileAsString(), expected);
        }
        EXPECT_TRUE (temporaries().isEmpty()) << temporaries().joinIntoString (", ");
    }
}

TEST_F (AtomicFileWriter, RefusesAFolderInThePlaceOfTheTarget)
{
    const auto target = folder.getChildFile ("preset.tavipreset");
    // create() makes the parent folders too, so the target itself becomes a folder that is not
    // empty, which a rename cannot replace.
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());

    juce::String reason;
    EXPECT_FALSE (writeFileAtomically (target, juce::String ("x"), reason));
    EXPECT_TRUE (reason.isNotEmpty());
    EXPECT_TRUE (target.getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (temporaries().isEmpty());
}

// The write that runs into a file-size limit: the child sees EFBIG (SIGXFSZ ignored), reports
// failure, and the old file stays byte-identical.
TEST_F (AtomicFileWriter, AFileSizeLimitLeavesTheOldFileAndReportsFailure)
{
    const auto target = folder.getChildFile ("favorites.txt");
    juce::String before;
    for (int i = 0; i < 40; ++i)
        before << "factory:Preset " << i << "\r\n";
    ASSERT_TRUE (target.replaceWithText (before));
    // 21 bytes times 2000 is 42000, so the limits below stop the write at the first byte, after
    // 100 bytes, and at the very last byte (41999).
    const auto content = juce::String::repeatedString ("user:Something long\r\n", 2000);

    for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 100, (rlim_t) content.getNumBytesAsUTF8() - 1 })
    {
        SCOPED_TRACE ((int) limit);
        // The limit holds for a whole process, so only a child gets it. The child leaves through
        // _exit, which skips the fixture's TearDown; otherwise it would delete the folder the
        // parent is still checking.
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            ::signal (SIGXFSZ, SIG_IGN);
            const rlimit rl { limit, limit };
            if (::setrlimit (RLIMIT_FSIZE, &rl) != 0)
                ::_exit (3);
            juce::String reason;
            const bool ok = writeFileAtomically (target, content, reason);
            ::_exit (ok ? 1 : (reason.isEmpty() ? 2 : 0));
        }
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        // Fails if a signal ended the child, as SIGXFSZ would without SIG_IGN.
        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0) << "1: reported success, 2: no reason, 3: no limit";
        EXPECT_EQ (target.loadFileAsString(), before);
        EXPECT_TRUE (temporaries().isEmpty()) << temporaries().joinIntoString (", ");
    }
}

// A watcher (a tool that removes the temporary file when interrupted) hears of the temporary file
// while it exists, and that it is gone, on success and on failure alike.
namespace
{
    // The callbacks capture nothing and report through these. They outlive a test, so the test
    // clears them first.
    juce::StringArray watchedPaths;
    juce::Array<bool> existedWhenCreated;
    int goneCalls = 0;
} // namespace

TEST_F (AtomicFileWriter, AWatcherHearsOfEachTemporaryFile)
{
    watchedPaths.clear();
    existedWhenCreated.clear();
    goneCalls = 0;
    Tavi::setTemporaryFileWatcher ({ [] (const char* path)
                                     {
                                         watchedPaths.add (path);
                                         // Has to be asked here, since the file is gone again by
                                         // the time the write returns.
                                         existedWhenCreated.add (juce::File (path).existsAsFile());
                                     },
                                     [] { ++goneCalls; } });

    juce::String reason;
    EXPECT_TRUE (writeFileAtomically (folder.getChildFile ("a.tavipreset"), juce::String ("<a/>"), reason));
    // A target below a file where a folder should be: no temporary file can be made.
    EXPECT_FALSE (writeFileAtomically (folder.getChildFile ("a.tavipreset").getChildFile ("b"), juce::String ("x"), reason));
    Tavi::setTemporaryFileWatcher ({});

    // Two writes but one path and one gone call: the refused write never got as far as a temporary
    // file, so neither callback ran for it.
    ASSERT_EQ (watchedPaths.size(), 1);
    EXPECT_TRUE (existedWhenCreated[0]);
    EXPECT_TRUE (juce::File (watchedPaths[0]).getFileName().startsWith (Tavi::atomicWriteTemporaryPrefix));
    EXPECT_FALSE (juce::File (watchedPaths[0]).exists());
    EXPECT_EQ (goneCalls, 1);
    EXPECT_TRUE (temporaries().isEmpty());
}
