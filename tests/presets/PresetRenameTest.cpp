/*
 * Drives renameUserPreset through a real processor and real files under a temporary home, covering
 * success, refusal and a failure halfway. The fixture saves two presets with favourites, and each
 * test compares what is on disk and in the processor before and after. The baseline has to be
 * taken after all preparation and before the rename. The last test runs the rename in a child
 * process, because the file-size limit it sets would otherwise hold for the whole test program.
 */
#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Tavi::TaviAudioProcessor;
using namespace Tavi::Testing;

namespace
{
    // Read only regular files: a FIFO among them would block the reader.
    bool isRegular (const juce::File& f)
    {
        // lstat looks at a symbolic link itself, so a dangling link counts as not regular instead
        // of failing on its target.
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    class PresetRename : public TemporaryHomeTest
    {
    protected:
        // The base fixture's home member exists before SetUp runs, so HOME already points at the
        // temporary folder here.
        void SetUp() override { ASSERT_TRUE (folder().createDirectory().wasOk()); }
        static juce::File folder() { return Tavi::PresetManager::getUserPresetFolder(); }
        static juce::File favouritesFile() { return Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt"); }
        // Appends the extension without cleaning the name, so pass the legal form: "Pad Two", not
        // "Pad: Two?".
        static juce::File file (const juce::String& name) { return folder().getChildFile (name + ".tavipreset"); }

        // Every file of the user data folder with its bytes: what a failed rename must leave.
        static juce::StringArray disk()
        {
            juce::StringArray entries;
            for (const auto& f : Tavi::PresetManager::getAppDataFolder().findChildFiles (juce::File::findFiles, true))
                entries.add (f.getRelativePathFrom (Tavi::PresetManager::getAppDataFolder()) + "="
                             + (isRegular (f) ? f.loadFileAsString() : juce::String ("?")));
            // Directory listing order is not fixed; sorting makes two listings comparable.
            entries.sort (false);
            return entries;
        }

        // Two saved presets, "Pad" current and a favourite, "Lead" beside it.
        static void saveTwo (TaviAudioProcessor& p)
        {
            // The order matters: the preset saved last becomes the current one, so "Pad" has to
            // follow "Lead". The radius differs between the saves to tell the two apart.
            p.setParameterPlain (Tavi::ParamIDs::radius, 0.4f, true);
            ASSERT_TRUE (p.presets.saveUserPreset ("Lead"));
            p.setParameterPlain (Tavi::ParamIDs::radius, 0.7f, true);
            ASSERT_TRUE (p.presets.saveUserPreset ("Pad"));
            ASSERT_TRUE (p.presets.setFavourite ("user:Pad", true));
            // An unrelated favourite that has to survive when the rename rewrites the list.
            ASSERT_TRUE (p.presets.setFavourite ("factory:Celestial 360 Orbit", true));
        }
    };
} // namespace

// The file moves under the new name's legal form, byte for byte; the favourite and the current
// preset follow it.
TEST_F (PresetRename, MovesTheFileTheFavouriteAndTheCurrentPreset)
{
    TaviAudioProcessor p;
    saveTwo (p);
    // Read before the rename, since the old path is gone afterwards.
    const auto bytes = file ("Pad").loadFileAsString();

    ASSERT_TRUE (p.presets.renameUserPreset ("Pad", "  Pad: Two?  ")) << p.presets.getLastFailure();
    EXPECT_FALSE (file ("Pad").exists());
    EXPECT_EQ (file ("Pad Two").loadFileAsString(), bytes);
    // The renamed entry changes in place and the factory entry stays first.
    EXPECT_EQ (favouritesFile().loadFileAsString(), "factory:Celestial 360 Orbit\r\nuser:Pad Two\r\n");
    EXPECT_TRUE (p.presets.isFavourite ("user:Pad Two"));
    EXPECT_FALSE (p.presets.isFavourite ("user:Pad"));
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Pad Two");
    // A rename is not an edit, so the preset still counts as unmodified.
    EXPECT_FALSE (p.presets.presetModified);
    EXPECT_TRUE (p.presets.getLastFailure().isEmpty());

    // Another preset's rename leaves the current one and the other favourites alone.
    ASSERT_TRUE (p.presets.renameUserPreset ("Lead", "Lead Two"));
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Pad Two");
    EXPECT_EQ (favouritesFile().loadFileAsString(), "factory:Celestial 360 Orbit\r\nuser:Pad Two\r\n");
}

// Every refusal leaves the disk and the processor as they were and says why.
TEST_F (PresetRename, RefusalsChangeNothing)
{
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        // Left empty when the case needs nothing beyond the two saved presets.
        std::function<void()> prepare;
        // A fragment the failure text has to contain, not the whole message.
        const char* mention;
    };
    // The dangling link's target does not exist, so a check that follows links would take the name
    // for free. The legal forms decide clashes: "Le:ad?" collides with "Lead", and " Pad? " is
    // still "Pad".
    const std::vector<Case> cases {
        { "taken name", "Pad", "Lead", {}, "already exists" },
        { "taken legal form", "Pad", "Le:ad?", {}, "already exists" },
        { "a dangling link in the way", "Pad", "Link",
          [] { ASSERT_TRUE (juce::File ("/nonexistent/target").createSymbolicLink (file ("Link"), true)); }, "already exists" },
        { "no such preset", "Missing", "Other", {}, "no user preset" },
        { "unusable new name", "Pad", "???", {}, "empty" },
        { "unusable old name", "///", "Other", {}, "empty" },
        { "same legal form", "Pad", " Pad? ", {}, "already has" },
        { "favorites.txt unreadable", "Pad", "Other",
          [] {
              // saveTwo has already written this file, and mkfifo fails if the path exists.
              ASSERT_TRUE (favouritesFile().deleteFile());
              ASSERT_EQ (::mkfifo (favouritesFile().getFullPathName().toRawUTF8(), 0644), 0);
          },
          "favorites.txt" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All cases share one home, so a link or FIFO left by an earlier case would leak into the
        // next without this wipe.
        Tavi::PresetManager::getAppDataFolder().deleteRecursively();
        ASSERT_TRUE (folder().createDirectory().wasOk());
        TaviAudioProcessor p;
        saveTwo (p);
        if (c.prepare)
            c.prepare();
        // Taken after prepare, so the obstacle itself belongs to the expected state.
        const auto before = disk();
        const auto processorBefore = ProcessorSnapshot::of (p);
        const auto favouritesBefore = p.presets.getFavourites();

        EXPECT_FALSE (p.presets.renameUserPreset (c.from, c.to));
        EXPECT_TRUE (p.presets.getLastFailure().contains (c.mention)) << p.presets.getLastFailure();
        EXPECT_EQ (disk(), before);
        EXPECT_EQ (ProcessorSnapshot::of (p), processorBefore);
        EXPECT_EQ (p.presets.getFavourites(), favouritesBefore);
    }
}

// The favourite cannot follow (the write meets a file-size limit): the preset goes back to its
// name and the rename reports failure.
TEST_F (PresetRename, AFavouriteThatCannotFollowUndoesTheRename)
{
    {
        // This processor is destroyed before the fork, leaving only its files. The child builds
        // its own, as only the forking thread lives on in a child.
        TaviAudioProcessor p;
        saveTwo (p);
    }
    const auto before = disk();

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The exit code carries the verdict, since gtest failures recorded in the child would not
        // reach the parent. The first check that fails sets it, and 0 means all held.
        int code = 0;
        {
            TaviAudioProcessor p;
            ::signal (SIGXFSZ, SIG_IGN);
            // Zero for both soft and hard limit makes any write that would grow a file fail. With
            // SIGXFSZ ignored, that is an error return instead of a killed process. Moving a file
            // writes no data, so the rename itself still works and only the favourites write
            // fails.
            const rlimit rl { 0, 0 };
            if (::setrlimit (RLIMIT_FSIZE, &rl) != 0)
                code = 3;
            else if (p.presets.renameUserPreset ("Pad", "Other"))
                code = 1;
            else if (p.presets.getCurrentPresetName() == "Other" || p.presets.getLastFailure().isEmpty())
                code = 2;
        }
        ::_exit (code);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    // False if a signal ended the child, in which case the exit code below would mean nothing.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: reported success, 2: moved the current preset or gave no reason, 3: no limit";
    // Also catches a half-written favourites file or a leftover temporary one.
    EXPECT_EQ (disk(), before);
}
