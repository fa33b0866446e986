/*
 * Exercises the preset manager through a whole processor: loading factory records, saving,
 * loading, listing and deleting user files, and keeping the favourites file. The tests run in a
 * temporary home folder, where they can also write or read the files by hand beside the manager. A
 * typical test brings the processor into a state unlike the expected one, makes a call, then
 * compares parameters, LFO slots, locks or identity, often through a ProcessorSnapshot taken
 * before. The order matters in such tests, because a save or load also changes the identity and
 * the modified flag.
 */
#include "presets/PresetTestSupport.h"

#include <gtest/gtest.h>

// Not the whole of Tavi: this suite's fixture is called PresetManager too.
using Tavi::TaviAudioProcessor, Tavi::numKnobSlots, Tavi::numParameters;
namespace ParamIDs = Tavi::ParamIDs;
using namespace Tavi::Testing;

namespace
{
    class PresetManager : public TemporaryHomeTest
    {
    protected:
        // Made here for the cases that put files there by hand; the manager's reading makes no folder.
        void SetUp() override { presetFolder().createDirectory(); }
        juce::File presetFolder() const { return Tavi::PresetManager::getUserPresetFolder(); }
        juce::File presetFile (const juce::String& name) const { return presetFolder().getChildFile (name + ".tavipreset"); }

        juce::StringArray namesOnDisk (TaviAudioProcessor& p) const
        {
            juce::StringArray names;
            for (const auto& preset : p.presets.listUserPresets())
                names.add (preset.name);
            return names;
        }
    };

    // What a host's automation does: set the value and tell the listeners, no gesture.
    void automate (TaviAudioProcessor& p, const char* id, float normalised)
    {
        // The value is 0..1 here, while setParameterPlain takes the parameter's own units.
        auto* param = p.parameters.getParameter (id);
        param->setValue (normalised);
        param->sendValueChangedMessageToListeners (normalised);
    }
} // namespace

TEST_F (PresetManager, DataFoldersLiveInTheTemporaryHome)
{
    const auto expected = home.getFolder().getChildFile (".config/Tobrel/Tavi/UserPresets");
    EXPECT_EQ (Tavi::PresetManager::getUserPresetFolder(), expected);
    // SetUp has already made the folders. They go first, or the check for folders made by reading
    // would find those.
    ASSERT_TRUE (home.getFolder().getChildFile (".config/Tobrel").deleteRecursively());
    {
        // The scope ends the processor's life before the check, so its destructor is covered too.
        TaviAudioProcessor p;
        EXPECT_TRUE (p.presets.listUserPresets().empty());
        EXPECT_FALSE (p.presets.loadUserPreset ("Missing", true));
    }
    EXPECT_FALSE (home.getFolder().getChildFile (".config/Tobrel").exists()) << "reading made a folder";
    EXPECT_EQ (Tavi::PresetManager::getAppDataFolder(), expected.getParentDirectory());
}

TEST_F (PresetManager, FactoryLoadSetsRecordTurnsBypassOffAndClearsModified)
{
    TaviAudioProcessor p;
    const auto& record = p.presets.getFactoryBank().front();

    // Puts what the load must reset out of place first: a value, bypass, an LFO slot, the LFO
    // phases and the identity.
    p.setParameterPlain (ParamIDs::radius, 0.2f, true);
    p.setParameterPlain (ParamIDs::bypass, 1.0f, true);
    p.lfoBank.resetSlot (1);
    p.lfoBank.advanceBlock (4800, 120.0);
    // Without a phase above 0 here, the restart check at the end would pass on its own.
    ASSERT_GT (p.lfoBank.getPhase (4), 0.0);
    p.presets.setIdentity ({ 0, true, "Mine" });
    ASSERT_TRUE (p.presets.presetModified);

    p.presets.loadFactoryPreset (-5, true);

    EXPECT_EQ (p.presets.getIdentity().presetIndex, 0);
    EXPECT_FALSE (p.presets.getIdentity().isUserPreset);
    EXPECT_TRUE (p.presets.getIdentity().userPresetName.isEmpty());
    // The load itself changes parameters, which otherwise marks the preset as modified, so the
    // flag must end up clear in spite of them.
    EXPECT_FALSE (p.presets.presetModified);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::radius), record.settings.radius);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::monoBassHz), record.settings.monoBassHz);
    EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
    for (int slot = 0; slot < numKnobSlots; ++slot)
        EXPECT_EQ (p.lfoBank.getSlot (slot), record.lfos[(size_t) slot]) << slot;
    EXPECT_EQ (p.lfoBank.getPhase (4), 0.0) << "a factory preset restarts the LFOs";
}

TEST_F (PresetManager, EveryFactoryPresetLoadsItsRecord)
{
    TaviAudioProcessor p;
    ASSERT_EQ (p.presets.getFactoryBank().size(), 40u);

    for (int i = 0; i < (int) p.presets.getFactoryBank().size(); ++i)
    {
        const auto& r = p.presets.getFactoryBank()[(size_t) i];
        // Turned on again for each record, so the expected bypass of 0 shows that this load turned
        // it off.
        p.setParameterPlain (ParamIDs::bypass, 1.0f, true);
        // Even records load with the listeners told, odd ones silently; both ways must give the
        // same values.
        p.presets.loadFactoryPreset (i, i % 2 == 0);

        const std::pair<const char*, float> expected[] {
            { ParamIDs::mode, (float) r.settings.mode },       { ParamIDs::sync, r.settings.sync ? 1.0f : 0.0f },
            { ParamIDs::syncRate, (float) r.settings.syncRate }, { ParamIDs::freeHz, r.settings.freeHz },
            { ParamIDs::radius, r.settings.radius },           { ParamIDs::depth, r.settings.depth },
            { ParamIDs::doppler, r.settings.doppler },         { ParamIDs::air, r.settings.air },
            { ParamIDs::monoBassHz, r.settings.monoBassHz },   { ParamIDs::mix, r.settings.mix },
            { ParamIDs::dualMode, r.settings.dualMode ? 1.0f : 0.0f }, { ParamIDs::reverseDir, r.settings.reverseDir ? 1.0f : 0.0f },
            { ParamIDs::reactOn, r.settings.reactOn ? 1.0f : 0.0f },   { ParamIDs::manualX, r.settings.manualX },
            { ParamIDs::manualY, r.settings.manualY },         { ParamIDs::bypass, 0.0f },
        };
        for (const auto& [id, value] : expected)
        {
            EXPECT_NEAR (plainValue (p, id), value, 1.0e-5f) << r.name << ' ' << id;
            // The raw cell is a copy that the parameter tree refreshes when the parameter's
            // listeners are called, so it needs its own check after a silent load.
            EXPECT_NEAR (p.parameters.getRawParameterValue (id)->load(), value, 1.0e-5f) << r.name << ' ' << id;
        }
        for (int slot = 0; slot < numKnobSlots; ++slot)
            EXPECT_EQ (p.lfoBank.getSlot (slot), r.lfos[(size_t) slot]) << r.name << " slot " << slot;
        EXPECT_EQ (p.presets.getIdentity().presetIndex, i);
        EXPECT_FALSE (p.presets.presetModified) << r.name;
    }
}

TEST_F (PresetManager, SilentLoadReachesTheRawCellsAndTheSavedTree)
{
    TaviAudioProcessor p;
    p.setParameterPlain (ParamIDs::radius, 0.2f, true);
    p.parameters.copyState(); // flushes 0.2 into the tree
    // Cleared by hand: the change to 0.2 set it, and the end of the test asks whether the silent
    // load leaves it clear.
    p.presets.presetModified = false;

    // Counts what a host would hear: value changes and the start of gestures. A program change
    // comes from the host, so the load must not report its values back.
    struct Host : juce::AudioProcessorListener
    {
        int told = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++told; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++told; }
    } host;
    p.addListener (&host);
    p.presets.loadFactoryPreset (0, false); // the host's program change
    // host is destroyed before p, so it has to be taken off the list first.
    p.removeListener (&host);
    EXPECT_EQ (host.told, 0);

    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (ParamIDs::radius)->load(), 0.78f);
    // The tree still holds 0.2 from the earlier flush. copyState must pick up the silent change
    // and write 0.78 over it, or a saved session would bring back the old radius.
    const auto saved = p.parameters.copyState().getChildWithProperty ("id", ParamIDs::radius);
    EXPECT_FLOAT_EQ ((float) saved.getProperty ("value"), 0.78f);
    EXPECT_FALSE (p.presets.presetModified);

    p.setParameterPlain ("noSuchParameter", 1.0f, false); // ignored
}

TEST_F (PresetManager, ModifiedFlagRules)
{
    TaviAudioProcessor p;
    EXPECT_FALSE (p.presets.presetModified);

    automate (p, ParamIDs::bypass, 1.0f);
    p.setParameterPlain (ParamIDs::bypass, 0.0f, true);
    p.knobLocks[2] = true;
    EXPECT_FALSE (p.presets.presetModified) << "bypass and locks never mark the preset";

    automate (p, ParamIDs::radius, 0.3f);
    EXPECT_TRUE (p.presets.presetModified);

    p.presets.loadFactoryPreset (0, true); // changes radius back while loading
    EXPECT_FALSE (p.presets.presetModified);

    p.setParameterPlain (ParamIDs::mix, 0.5f, true);
    EXPECT_TRUE (p.presets.presetModified);
}

TEST_F (PresetManager, SaveUsesTheLegalNameAndRefusesEmptyOnes)
{
    TaviAudioProcessor p;
    p.presets.setIdentity ({ 0, false, {} });
    p.setParameterPlain (ParamIDs::radius, 0.3f, true);

    // Outer spaces are trimmed and characters not allowed in a file name are dropped, so ":" and
    // "?" vanish and "MyPreset" is left.
    ASSERT_TRUE (p.presets.saveUserPreset ("  My:Preset? "));
    EXPECT_TRUE (presetFile ("MyPreset").existsAsFile());
    EXPECT_EQ (p.presets.getCurrentPresetName(), "MyPreset");
    EXPECT_EQ (p.presets.getCurrentPresetKey(), "user:MyPreset");
    EXPECT_TRUE (p.presets.getIdentity().isUserPreset);
    EXPECT_FALSE (p.presets.presetModified);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 0);

    // Moves away from what was just saved, so a refused call that loaded MyPreset after all would
    // change the snapshot.
    p.setParameterPlain (ParamIDs::radius, 0.4f, true);
    const auto before = ProcessorSnapshot::of (p);
    for (const auto* refused : { "???", "   ", "", ".", "..", " :: " })
    {
        EXPECT_FALSE (p.presets.saveUserPreset (refused)) << refused;
        EXPECT_FALSE (p.presets.deleteUserPreset (refused)) << refused;
        EXPECT_FALSE (p.presets.loadUserPreset (refused, true)) << refused;
    }
    EXPECT_EQ (ProcessorSnapshot::of (p), before);
    EXPECT_EQ (namesOnDisk (p), juce::StringArray ("MyPreset"));
}

TEST_F (PresetManager, NamesCannotLeaveThePresetFolder)
{
    TaviAudioProcessor p;

    for (const auto* name : { "../x", "/etc/passwd", "../../../../tmp/escape", "~root", "~" })
        EXPECT_TRUE (p.presets.saveUserPreset (name)) << name;

    // Slashes and leading dots go: "../x" becomes "x" and "/etc/passwd" becomes "etcpasswd". In
    // the sorted list "~" comes before "~root" because the "." of its extension sorts before "r".
    EXPECT_EQ (namesOnDisk (p), juce::StringArray ({ "etcpasswd", "tmpescape", "x", "~", "~root" }));

    // Nothing was written anywhere else under the home folder.
    const auto everything = home.getFolder().findChildFiles (juce::File::findFiles, true, "*");
    for (const auto& f : everything)
        EXPECT_EQ (f.getParentDirectory(), presetFolder()) << f.getFullPathName();
    // JUCE takes a path that begins with ~ as absolute, so joining such a name to the preset
    // folder as it stands could put the file elsewhere.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("~root.tavipreset").exists());

    // Load and delete clean the name as save does, so the raw form finds the same file.
    EXPECT_TRUE (p.presets.loadUserPreset ("/etc/passwd", true));
    EXPECT_EQ (p.presets.getIdentity().userPresetName, "etcpasswd");
    EXPECT_TRUE (p.presets.deleteUserPreset ("../x"));
    EXPECT_FALSE (presetFile ("..x").exists());
}

TEST_F (PresetManager, RoundTripThroughAFile)
{
    TaviAudioProcessor p;
    p.setParameterPlain (ParamIDs::mode, 3.0f, true);
    p.setParameterPlain (ParamIDs::radius, 0.3f, true);
    p.setParameterPlain (ParamIDs::monoBassHz, 47.0f, true);
    p.setParameterPlain (ParamIDs::manualX, -0.25f, true);
    p.knobLocks = { false, false, true, false, false, false, true };
    p.lfoBank.setSlot (3, { true, 2, 4, -0.5f, false });
    p.lfoBank.resetSlot (1);
    ASSERT_TRUE (p.presets.saveUserPreset ("A"));
    const auto saved = ProcessorSnapshot::of (p);

    p.presets.loadFactoryPreset (0, true);
    // Each lock is the opposite of the saved one, so one left alone by the load would show.
    p.knobLocks = { true, true, false, true, true, true, false };
    p.presets.setIdentity ({ 0, false, {} });
    p.lfoBank.advanceBlock (4800, 120.0);
    const auto phase = p.lfoBank.getPhase (4);
    ASSERT_GT (phase, 0.0);

    ASSERT_TRUE (p.presets.loadUserPreset ("A", true));
    EXPECT_EQ (ProcessorSnapshot::of (p), saved);
    EXPECT_EQ (p.lfoBank.getPhase (4), phase) << "a user preset keeps the LFO phases";
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::monoBassHz), 47.0f);
}

TEST_F (PresetManager, FileFormat)
{
    TaviAudioProcessor p;
    p.knobLocks[5] = true;
    ASSERT_TRUE (p.presets.saveUserPreset ("Format"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFile ("Format").loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_TRUE (text.startsWith ("<?xml")) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // Two CRs in a row would mean that text with CR LF had its line ends converted a second time.
    EXPECT_FALSE (text.contains ("\r\r"));
    // With the CR LF pairs taken out, an LF that is left stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TaviState"));
    int params = 0;
    for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
        params += e->hasAttribute ("id") && e->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, numParameters);
    EXPECT_NE (xml->getChildByName ("KnobLfos"), nullptr);
    const auto* locks = xml->getChildByName ("KnobLocks");
    ASSERT_NE (locks, nullptr);
    for (int i = 0; i < numKnobSlots; ++i)
        EXPECT_EQ (locks->getStringAttribute ("k" + juce::String (i)), i == 5 ? "1" : "0");
    EXPECT_EQ (xml->getChildByName ("MidiMappings"), nullptr);
}

TEST_F (PresetManager, BrokenFilesChangeNothing)
{
    TaviAudioProcessor p;
    // Neither 0.31 nor lock 3 is a default, so a load that reset the state, or took the radius of
    // 1 from a broken file, would change the snapshot.
    p.setParameterPlain (ParamIDs::radius, 0.31f, true);
    p.knobLocks[3] = true;
    p.presets.setIdentity ({ 0, false, {} });
    const auto before = ProcessorSnapshot::of (p);

    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
    };
    // The last two carry a radius of 1 that must not get through: Other is well-formed but has the
    // wrong root element, Truncated has the right one but never closes it.
    const Case cases[] {
        { "Missing", nullptr },
        { "Empty", "" },
        { "Text", "radius = 1" },
        { "Other", "<?xml version=\"1.0\"?><OtherState><PARAM id=\"radius\" value=\"1\"/></OtherState>" },
        { "Truncated", "<?xml version=\"1.0\"?><TaviState><PARAM id=\"radius\" value=\"1\"/>" },
    };
    for (const auto& c : cases)
    {
        if (c.content != nullptr)
        {
            ASSERT_TRUE (presetFile (c.name).replaceWithText (c.content));
        }
        EXPECT_FALSE (p.presets.loadUserPreset (c.name, true)) << c.name;
        EXPECT_EQ (ProcessorSnapshot::of (p), before) << c.name;
        if (c.content != nullptr)
        {
            // The same text given directly must be refused as well, so the check cannot lie in the
            // file reading alone.
            EXPECT_FALSE (p.presets.applyPresetXml (c.content, true)) << c.name;
        }
        EXPECT_EQ (ProcessorSnapshot::of (p), before) << c.name;
    }

    presetFolder().getChildFile ("Folder.tavipreset").createDirectory();
    EXPECT_FALSE (p.presets.loadUserPreset ("Folder", true));
    EXPECT_EQ (ProcessorSnapshot::of (p), before);
}

TEST_F (PresetManager, FailedWriteChangesNothing)
{
    TaviAudioProcessor p;
    p.setParameterPlain (ParamIDs::radius, 0.31f, true);
    const auto before = ProcessorSnapshot::of (p);

    // A non-empty folder where the file would go cannot be replaced, even by root.
    const auto blocker = presetFile ("Blocked");
    blocker.getChildFile ("inside").create();

    EXPECT_FALSE (p.presets.saveUserPreset ("Blocked"));
    // A save may touch the processor only once the file is written.
    EXPECT_EQ (ProcessorSnapshot::of (p), before);
    EXPECT_TRUE (blocker.isDirectory());
}

TEST_F (PresetManager, BypassComesFromUserFilesButNeverFromFactoryPresets)
{
    TaviAudioProcessor p;
    // Bypass and radius should apply; the unknown ID and the PARAM without one are passed over and
    // do not make the load fail.
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<TaviState><PARAM id=\"bypass\" value=\"1\"/><PARAM id=\"radius\" value=\"0.5\"/>"
                      "<PARAM id=\"unknown\" value=\"3\"/><PARAM value=\"2\"/></TaviState>\r\n";
    ASSERT_TRUE (presetFile ("Bypassed").replaceWithText (text));
    p.knobLocks[0] = true;

    ASSERT_TRUE (p.presets.loadUserPreset ("Bypassed", true));
    EXPECT_EQ (plainValue (p, ParamIDs::bypass), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::radius), 0.5f);
    EXPECT_EQ (p.knobLocks, (std::array<bool, numKnobSlots> {})) << "a file without KnobLocks unlocks all";
    EXPECT_FALSE (p.presets.presetModified);

    p.presets.loadFactoryPreset (0, true);
    EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
}

TEST_F (PresetManager, UserLoadKeepsThePresetIndex)
{
    TaviAudioProcessor p;
    ASSERT_TRUE (p.presets.saveUserPreset ("Keep"));
    p.presets.loadFactoryPreset (0, true);
    p.presets.setIdentity ({ 7, false, {} }); // as if factory preset 7 had been loaded

    // Loading trims the name as saving does. The index stays at 7: a user preset is told by its
    // flag and name, not by a place in the bank.
    ASSERT_TRUE (p.presets.loadUserPreset ("  Keep ", true));
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 7);
    EXPECT_TRUE (p.presets.getIdentity().isUserPreset);
    EXPECT_EQ (p.presets.getCurrentPresetKey(), "user:Keep");
}

TEST_F (PresetManager, SuggestionsFollowTheDisk)
{
    TaviAudioProcessor p;
    EXPECT_EQ (p.presets.suggestUserPresetName(), "Celestial 360 Orbit M1");

    // Saves under the suggested name and returns it. M1 is then in use, so the next suggestion is
    // M2, not "M1 M1".
    EXPECT_EQ (p.presets.saveAsNewUserPreset (false), "Celestial 360 Orbit M1");
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Celestial 360 Orbit M1");
    EXPECT_EQ (p.presets.suggestUserPresetName(), "Celestial 360 Orbit M2"); // stripped from the user preset's name

    // Names are compared with case: "pad m1" does not use up "Pad M1". The number is the lowest
    // free one, not one above the M3 in the current name.
    ASSERT_TRUE (p.presets.saveUserPreset ("pad m1"));
    ASSERT_TRUE (p.presets.saveUserPreset ("Pad M3"));
    EXPECT_EQ (p.presets.suggestUserPresetName(), "Pad M1");

    EXPECT_EQ (p.presets.saveAsNewUserPreset (true), "Pad M1");
    EXPECT_EQ (p.presets.getFavourites().count ("user:Pad M1"), 1u);
    EXPECT_EQ (Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt").loadFileAsString(),
               "user:Pad M1\r\n");
}

TEST_F (PresetManager, DeletingTheCurrentPresetFallsBackToTheFactoryName)
{
    TaviAudioProcessor p;
    ASSERT_TRUE (p.presets.saveUserPreset ("Other"));
    ASSERT_TRUE (p.presets.saveUserPreset ("Current"));
    p.presets.toggleFavourite ("user:Other");
    p.presets.toggleFavourite ("user:Current");

    // Another preset's file and favourite go, while the current identity and the modified flag
    // stay.
    EXPECT_TRUE (p.presets.deleteUserPreset ("Other"));
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Current");
    EXPECT_FALSE (p.presets.presetModified);
    EXPECT_EQ (p.presets.getFavourites(), (std::set<juce::String> { "user:Current" }));

    // The values now have no file behind them: the name falls back to that of factory record 0,
    // the index that was kept, and the preset counts as modified.
    EXPECT_TRUE (p.presets.deleteUserPreset ("Current"));
    EXPECT_FALSE (presetFile ("Current").exists());
    EXPECT_FALSE (p.presets.getIdentity().isUserPreset);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Celestial 360 Orbit");
    EXPECT_EQ (p.presets.getCurrentPresetKey(), "factory:Celestial 360 Orbit");
    EXPECT_TRUE (p.presets.presetModified);
    EXPECT_TRUE (p.presets.getFavourites().empty());
    EXPECT_EQ (Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt").getSize(), 0);
}

TEST_F (PresetManager, ListIsSortedByPathAndHoldsOnlyPresetFiles)
{
    TaviAudioProcessor p;
    for (const auto* name : { "b", "B", "a", "A b", "a.b" })
        ASSERT_TRUE (presetFile (name).replaceWithText ("x"));
    presetFolder().getChildFile ("notes.txt").replaceWithText ("x");
    presetFolder().getChildFile ("Sub.tavipreset").createDirectory();

    // By full path: "a.b.tavipreset" comes before "a.tavipreset".
    const auto list = p.presets.listUserPresets();
    // Upper case sorts before lower case, and "a.b" comes before "a" because its third character
    // is "b" where "a.tavipreset" has "t". The text file and the folder are left out.
    EXPECT_EQ (namesOnDisk (p), juce::StringArray ({ "A b", "B", "a.b", "a", "b" }));
    ASSERT_EQ (list.size(), 5u);
    EXPECT_EQ (list[1].file, presetFile ("B"));
}

TEST_F (PresetManager, FavouritesFileRoundTrip)
{
    const auto file = Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt");
    // Has spaces and a tab around keys, blank lines, both kinds of line end, a duplicate and a
    // last line without an end. Written before the processor is made, which reads the file as it
    // starts.
    ASSERT_TRUE (file.replaceWithText ("  user:Pad M1  \n\n   \r\nfactory:Zero\r\nfactory:Zero\n\tfactory:Abc"));

    TaviAudioProcessor p;
    EXPECT_EQ (p.presets.getFavourites(), (std::set<juce::String> { "factory:Abc", "factory:Zero", "user:Pad M1" }));

    p.presets.saveFavourites();
    const auto expected = "factory:Abc\r\nfactory:Zero\r\nuser:Pad M1\r\n";
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Compared as bytes, so that no text conversion can hide a wrong line end.
    EXPECT_EQ (bytes, juce::MemoryBlock (expected, strlen (expected)));

    // Returns true when the key was added and false when it was removed; adding and removing it
    // gives the same bytes again.
    EXPECT_TRUE (p.presets.toggleFavourite ("factory:B"));
    EXPECT_FALSE (p.presets.toggleFavourite ("factory:B"));
    juce::MemoryBlock again;
    file.loadFileAsData (again);
    EXPECT_EQ (again, bytes);

    file.deleteFile();
    EXPECT_FALSE (p.presets.toggleFavourite (""));
    EXPECT_FALSE (file.exists()) << "an empty key writes nothing";
}

TEST_F (PresetManager, UppercaseSortsBeforeLowercaseInFavourites)
{
    TaviAudioProcessor p;
    // The order of adding does not matter: the file follows the sorted set, where "B" (0x42) comes
    // before "b" (0x62).
    p.presets.toggleFavourite ("user:b");
    p.presets.toggleFavourite ("user:B");
    p.presets.toggleFavourite ("factory:a");
    EXPECT_EQ (Tavi::PresetManager::getAppDataFolder().getChildFile ("favorites.txt").loadFileAsString(),
               "factory:a\r\nuser:B\r\nuser:b\r\n");
}

TEST_F (PresetManager, FactoryIndexClampsToTheFullBank)
{
    TaviAudioProcessor p;

    p.setParameterPlain (ParamIDs::bypass, 1.0f, true);
    p.presets.loadFactoryPreset (100, true);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 39);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Portal Time-Warp");
    EXPECT_EQ (plainValue (p, ParamIDs::bypass), 0.0f);
    EXPECT_FALSE (p.presets.presetModified);

    p.presets.loadFactoryPreset (-5, false);
    EXPECT_EQ (p.presets.getIdentity().presetIndex, 0);
}

// Save as new never lands on an existing file, whatever the name's raw form or length.
TEST_F (PresetManager, SaveAsNewTwiceMakesTwoFilesAndKeepsTheFirst)
{
    // The raw names need work before they fit a file: a slash, a tab, or too many bytes. 122
    // two-byte letters are 244 bytes, 255 with the extension, which is the limit, so adding " M1"
    // means shortening the base.
    const juce::String bases[] = { "1/8 Hat Teleporter", juce::String::repeatedString ("x", 128),
                                   juce::String::repeatedString (juce::String::charToString (0xe9), 122),
                                   "Tab\there" };
    for (const auto& base : bases)
    {
        SCOPED_TRACE (base);
        TaviAudioProcessor p;
        p.presets.setIdentity ({ 0, true, base });
        const auto first = p.presets.saveAsNewUserPreset (false);
        ASSERT_TRUE (first.isNotEmpty()) << p.presets.getLastFailure();
        const auto firstBytes = presetFile (first).loadFileAsString();

        // The first save made its own result the identity. Putting the base back asks for the same
        // name again.
        p.presets.setIdentity ({ 0, true, base });
        // Gives the second file other content, so writing over the first one would show in its
        // bytes.
        p.setParameterPlain (ParamIDs::radius, 0.3f, true);
        const auto second = p.presets.saveAsNewUserPreset (false);
        ASSERT_TRUE (second.isNotEmpty()) << p.presets.getLastFailure();
        EXPECT_NE (first, second);
        EXPECT_EQ (presetFile (first).loadFileAsString(), firstBytes);
        EXPECT_TRUE (presetFile (second).existsAsFile());
        EXPECT_FALSE (first.containsAnyOf ("\t\n/"));
        presetFolder().deleteRecursively();
        presetFolder().createDirectory();
    }
}

// What a crash between write and rename leaves: never listed; removed at start-up once old.
TEST_F (PresetManager, WriterTemporariesAreNeverListedAndOldOnesAreRemoved)
{
    const auto old = presetFolder().getChildFile (".tavi-write-aaaaaa");
    const auto fresh = presetFolder().getChildFile (".tavi-write-bbbbbb");
    const auto hidden = presetFolder().getChildFile (".Name_temp1234.tavipreset");
    for (const auto& f : { old, fresh, hidden })
        ASSERT_TRUE (f.replaceWithText ("<TaviPreset/>"));
    // Sets the time back before the processor is made, since the clean-up runs as it starts. The
    // fresh file keeps the present time.
    ASSERT_TRUE (old.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2)));

    TaviAudioProcessor p;
    // Covers .Name_temp1234.tavipreset as well: the right extension is not enough to be listed.
    EXPECT_TRUE (p.presets.listUserPresets().empty());
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (fresh.exists()) << "may belong to a write still running";
}
