#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Tavi::TaviAudioProcessor;
using namespace Tavi::Testing;

namespace
{
    class FavouritesFile : public TemporaryHomeTest
    {
    protected:
        void SetUp() override { ASSERT_TRUE (presetFolder().createDirectory().wasOk()); }
        static juce::File presetFolder() { return Tavi::PresetManager::getUserPresetFolder(); }
        static juce::File file() { return Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt"); }

        static juce::StringArray keysOf (const TaviAudioProcessor& p)
        {
            juce::StringArray keys;
            for (const auto& key : p.presets.getFavourites())
                keys.add (key);
            return keys;
        }
    };
} // namespace

// A NUL or an invalid byte ends its own line only; control characters never make a key.
TEST_F (FavouritesFile, BadBytesEndOnlyTheirLine)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::StringArray keys;
    };
    const Case cases[] = {
        { "NUL", std::string ("user:A\0junk\r\nuser:B\r\n", 21), { "user:A", "user:B" } },
        { "bad byte", "user:C\xff\xfe\nuser:D\n", { "user:C", "user:D" } },
        { "cut sequence", "user:E\xc3\nuser:F", { "user:E", "user:F" } },
        { "control character", "user:G\tH\nuser:I\n", { "user:I" } },
        { "non-ASCII", "user:\xc3\xa9t\xc3\xa9\n", { juce::String::fromUTF8 ("user:\xc3\xa9t\xc3\xa9") } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file().replaceWithData (c.bytes.data(), c.bytes.size()));
        TaviAudioProcessor p;
        EXPECT_EQ (keysOf (p), c.keys);
    }
}

// Special files are never opened for reading in a way that blocks, never read past the cap,
// and a favourites file that cannot be read is not replaced by a toggle.
TEST_F (FavouritesFile, SpecialFilesAreRefusedWithoutBlocking)
{
    const auto fifo = file().getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0644), 0);
    {
        TaviAudioProcessor p; // would hang in the constructor if the FIFO were opened for reading
        EXPECT_TRUE (p.presets.getFavourites().empty());
        EXPECT_FALSE (p.presets.setFavourite ("user:X", true));
        EXPECT_TRUE (p.presets.getLastFailure().isNotEmpty());
    }
    ASSERT_TRUE (file().deleteFile());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file(), true));
    {
        TaviAudioProcessor p;
        EXPECT_TRUE (p.presets.getFavourites().empty());
        EXPECT_FALSE (p.presets.setFavourite ("user:X", true));
    }
    EXPECT_TRUE (file().isSymbolicLink());

    const auto presetFifo = presetFolder().getChildFile ("Pipe.tavipreset").getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (presetFifo.c_str(), 0644), 0);
    TaviAudioProcessor p;
    EXPECT_FALSE (p.presets.loadUserPreset ("Pipe", true));
}

// Each instance applies only its own change to what the file holds now.
TEST_F (FavouritesFile, TwoProcessesTogglingKeepEachOthersFavourites)
{
    pid_t children[2] {};
    for (int c = 0; c < 2; ++c)
    {
        children[c] = ::fork();
        ASSERT_GE (children[c], 0);
        if (children[c] == 0)
        {
            int failures = 0;
            {
                TaviAudioProcessor p;
                for (int i = 0; i < 200; ++i)
                    failures += p.presets.toggleFavourite ("user:" + juce::String (c == 0 ? "A" : "B") + juce::String (i)) ? 0 : 1;
            }
            ::_exit (failures == 0 ? 0 : 1);
        }
    }
    for (const auto child : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    TaviAudioProcessor p;
    EXPECT_EQ (p.presets.getFavourites().size(), 400u);
}

// Building and parsing the file is linear: a toggle among a hundred thousand keys is quick.
TEST_F (FavouritesFile, ManyKeysSurviveAToggle)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < 100000; ++i)
        text << "k" << juce::String::toHexString (i) << "\r\n";
    ASSERT_LE (text.getDataSize(), (size_t) 1 << 20);
    ASSERT_TRUE (file().replaceWithData (text.getData(), text.getDataSize()));

    TaviAudioProcessor p;
    ASSERT_EQ (p.presets.getFavourites().size(), 100000u);
    EXPECT_TRUE (p.presets.toggleFavourite ("user:New"));
    TaviAudioProcessor other;
    EXPECT_EQ (other.presets.getFavourites().size(), 100001u);
}
