/*
 * Checks that presets reach a CLAP host as they reach the plug-in's own browser: which ones
 * discovery lists, and what loading one leaves behind. Where a load must match the browser's, an
 * in-process TaviAudioProcessor performs the same load and its state bytes are compared with those
 * the plug-in saves. Both sides use the user preset folder of the test's temporary home, so a file
 * written by one processor is found by the other. Parameter edits go in through a params flush, so
 * the plug-in is never activated here.
 */
#include "formats/ClapPluginFixture.h"
#include "formats/ClapTestIndexer.h"
#include "formats/ClapTestStreams.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"

#include <string>
#include <vector>

namespace Tavi::Testing
{

namespace
{
    // Copies the block into a vector so that it can be compared with == against pluginState().
    std::vector<char> stateOf (TaviAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return { (const char*) block.getData(), (const char*) block.getData() + block.getSize() };
    }

    // A user preset saved by an in-process processor, with values no factory preset has.
    juce::File saveUserPreset (const juce::String& name)
    {
        // The processor lives just for this call; the saved file is what remains for the plug-in
        // under test to read.
        TaviAudioProcessor processor;
        processor.setParameterPlain ("mode", 3.0f, false);
        processor.setParameterPlain ("radius", 0.31f, false);
        processor.setParameterPlain ("freeHz", 4.4f, false);
        processor.setParameterPlain ("manualY", -0.2f, false);
        processor.lfoBank.setDepth (2, 0.5f);
        // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and so need a
        // void function.
        EXPECT_TRUE (processor.presets.saveUserPreset (name));
        return PresetManager::getUserPresetFolder().getChildFile (name + ".tavipreset");
    }
} // namespace

class ClapPresets : public ClapPluginFixture
{
protected:
    void SetUp() override
    {
        // The base creates the plug-in that both extension queries ask, so it has to run first.
        ClapPluginFixture::SetUp();
        presetLoad = host.extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
        state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        ASSERT_TRUE (presetLoad != nullptr && state != nullptr);
    }

    std::vector<char> pluginState()
    {
        ClapByteStream s;
        const auto out = s.output();
        EXPECT_TRUE (state->save (plugin, &out));
        return s.bytes;
    }

    // Uses params->flush, the route CLAP gives parameter events when no process call runs, so
    // tests can edit without activate().
    void setFromHost (clap_id id, double value)
    {
        ClapInputEvents in;
        in.addParamValue (id, value);
        params->flush (plugin, in.get(), nullptr);
    }

    // As a member it exists before SetUp() creates the plug-in and outlives TearDown(), so the
    // home is in place for the plug-in's whole life.
    TemporaryHome home;
    const clap_plugin_preset_load_t* presetLoad = nullptr;
    const clap_plugin_state_t* state = nullptr;
};

// The favourites the user marked in the browser are flagged, factory and user presets alike.
TEST_F (ClapPresets, DiscoveryListsTheFactoryBankAndTheUserPresetsOfTheHome)
{
    const auto userFolder = PresetManager::getUserPresetFolder();
    // Saved in reverse alphabetical order, while Slow Drift is expected first below: the listing
    // must not follow the order of creation.
    saveUserPreset ("Wide Pad");
    saveUserPreset ("Slow Drift");
    const auto bank = makeFactoryBank();
    {
        // The scope ends this processor before the crawl, so discovery has to find the favourites
        // in what was stored, not in a live object.
        TaviAudioProcessor browser;
        ASSERT_TRUE (browser.presets.setFavourite (PresetManager::factoryPresetKey (bank[7].name), true));
        ASSERT_TRUE (browser.presets.setFavourite (PresetManager::userPresetKey ("Wide Pad"), true));
    }
    // The right extension with unreadable content must give an error; the next file has state-like
    // content but another extension and must be passed over. That is why exactly one error is
    // expected.
    userFolder.getChildFile ("Broken.tavipreset").replaceWithText ("not a preset");
    userFolder.getChildFile ("notes.txt").replaceWithText ("<TaviState/>");

    ClapTestIndexer indexer (*host.entry);
    ASSERT_TRUE (indexer.start());
    EXPECT_EQ (indexer.factory, ClapTestIndexer (*host.entry, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT).factory)
        << "the draft id hosts still use names the same factory";

    ASSERT_EQ (indexer.fileTypes.size(), 1u);
    EXPECT_EQ (indexer.fileTypes[0].extension, "tavipreset");
    // The order matters below: the built-in bank comes first and the user folder second, and the
    // presets are expected in the same order.
    ASSERT_EQ (indexer.locations.size(), 2u);
    EXPECT_EQ (indexer.locations[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (indexer.locations[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    EXPECT_FALSE (indexer.locations[0].hasPath);
    EXPECT_EQ (indexer.locations[1].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ (indexer.locations[1].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    EXPECT_EQ (indexer.locations[1].path, userFolder.getFullPathName().toStdString());

    EXPECT_EQ (indexer.crawl(), 1) << "the broken file is refused";
    ASSERT_EQ (indexer.errors.size(), 1u);
    EXPECT_NE (indexer.errors[0].find ("Broken.tavipreset"), std::string::npos);

    ASSERT_EQ (bank.size(), 40u);
    // 40 factory presets plus the two readable user files make 42; neither Broken.tavipreset nor
    // notes.txt adds an entry.
    ASSERT_EQ (indexer.presets.size(), bank.size() + 2);
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& p = indexer.presets[i];
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.name, bank[i].name.toStdString());
        EXPECT_TRUE (p.hasLoadKey);
        // The key is the bank index in decimal, the same form from_location() takes: entry 12 has
        // the key "12".
        EXPECT_EQ (p.loadKey, std::to_string (i));
        EXPECT_EQ (p.pluginIds, std::vector<std::string> { "clap:audio.tobrel.tavi" });
        ASSERT_FALSE (p.features.empty());
        EXPECT_EQ (p.features[0], bank[i].category.toStdString());
        EXPECT_EQ (p.creators, std::vector<std::string> { "Tobrel Audio" });
        // Only index 7 was marked above, so the favourite bit must be set there and on no other
        // factory entry.
        EXPECT_EQ (p.flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT | (i == 7 ? CLAP_PRESET_DISCOVERY_IS_FAVORITE : 0u));
    }

    const std::string expectedUser[] { "Slow Drift", "Wide Pad" };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& p = indexer.presets[bank.size() + i];
        EXPECT_EQ (p.name, expectedUser[i]);
        // A user preset is identified by its full path and has no load key, the reverse of a
        // factory entry.
        EXPECT_EQ (p.location, userFolder.getChildFile (expectedUser[i] + ".tavipreset").getFullPathName().toStdString());
        EXPECT_FALSE (p.hasLoadKey);
        EXPECT_EQ (p.pluginIds, std::vector<std::string> { "clap:audio.tobrel.tavi" });
        EXPECT_GT (p.modified, CLAP_TIMESTAMP_UNKNOWN);
        EXPECT_EQ (p.flags, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT | (i == 1 ? CLAP_PRESET_DISCOVERY_IS_FAVORITE : 0u));
    }
}

TEST_F (ClapPresets, FactoryPresetTwelveLoadsAsTheBrowserLoadsIt)
{
    setFromHost (ClapIds::radius, 0.1); // an edit first, so the modified flag is set

    ASSERT_TRUE (presetLoad->from_location (plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "12"));

    TaviAudioProcessor browser;
    // Repeats the plug-in's edit, so both sides enter the load from the same position.
    browser.setParameterPlain ("radius", 0.1f, true);
    browser.presets.loadFactoryPreset (12, true); // what the browser's row does
    EXPECT_EQ (pluginState(), stateOf (browser)) << "parameters, LFO slots, locks, current preset and modified flag";
    EXPECT_EQ (browser.presets.getIdentity().presetIndex, 12);
    // The byte comparison alone would also pass if both sides kept the modified flag, so the flag
    // is checked directly.
    EXPECT_FALSE (browser.presets.presetModified.load());

    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        // The same index is used on both sides, so the CLAP order must match the processor's.
        // convertFrom0to1 turns JUCE's normalised value into the plain units CLAP reports; the
        // cast is needed to reach it.
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (browser.getParameters()[(int) i]);
        EXPECT_NEAR (valueOf (info.id), parameter->convertFrom0to1 (parameter->getValue()), 1e-5) << info.name;
    }

    ASSERT_EQ (host.presetsLoaded.size(), 1u);
    EXPECT_EQ (host.presetsLoaded[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (host.presetsLoaded[0].loadKey, "12");
    EXPECT_TRUE (host.presetErrors.empty());
    ASSERT_FALSE (host.paramRescans.empty());
    // The rescan flags are bits, so the values bit is tested by mask and may come with others.
    EXPECT_NE (host.paramRescans.back() & CLAP_PARAM_RESCAN_VALUES, 0u);
    EXPECT_EQ (host.flushRequests, 0) << "the host's own load is not reported back as edits";
}

TEST_F (ClapPresets, UserPresetFileLoadsAsTheBrowserLoadsIt)
{
    const auto file = saveUserPreset ("Night Orbit");
    const auto path = file.getFullPathName().toStdString();

    ASSERT_TRUE (presetLoad->from_location (plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr));

    TaviAudioProcessor browser;
    // Loads by name the file the plug-in loaded by path. Equal bytes mean the path was recognised
    // as that user preset, since the state carries the preset's identity as well as its values.
    ASSERT_TRUE (browser.presets.loadUserPreset ("Night Orbit", true));
    EXPECT_EQ (pluginState(), stateOf (browser));
    // These are the values saveUserPreset() wrote; they rule out that both sides merely stayed at
    // their defaults.
    EXPECT_NEAR (valueOf (ClapIds::radius), 0.31, 1e-6);
    EXPECT_NEAR (valueOf (ClapIds::freeHz), 4.4, 1e-5);

    ASSERT_EQ (host.presetsLoaded.size(), 1u);
    EXPECT_EQ (host.presetsLoaded[0].location, path);
    EXPECT_EQ (host.presetsLoaded[0].loadKey, "") << "no load key for a preset file";
}

TEST_F (ClapPresets, AFileOutsideTheUserFolderGivesItsContentAsAModifiedPreset)
{
    const auto elsewhere = home.getFolder().getChildFile ("Downloads");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto copy = elsewhere.getChildFile ("Shared.tavipreset");
    // Moved rather than copied, so the user folder no longer holds a preset of this name to match.
    ASSERT_TRUE (saveUserPreset ("Shared").moveFileTo (copy));

    ASSERT_TRUE (presetLoad->from_location (plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                            copy.getFullPathName().toRawUTF8(), nullptr));
    EXPECT_NEAR (valueOf (ClapIds::radius), 0.31, 1e-6);

    // The preset's identity is not a parameter value, so it is read by restoring the saved bytes
    // in a processor.
    TaviAudioProcessor restored;
    const auto bytes = pluginState();
    restored.setStateInformation (bytes.data(), (int) bytes.size());
    EXPECT_FALSE (restored.presets.getIdentity().isUserPreset);
    EXPECT_EQ (restored.presets.getIdentity().presetIndex, 0);
    EXPECT_TRUE (restored.presets.presetModified.load()) << "the values are no longer factory preset 0's";
}

TEST_F (ClapPresets, UnknownKeysAndUnreadableFilesAreRefusedAndChangeNothing)
{
    const auto folder = PresetManager::getUserPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto broken = folder.getChildFile ("Broken.tavipreset");
    // Well-formed XML with a foreign root element, so the refusal rests on what the file holds and
    // not on its syntax.
    ASSERT_TRUE (broken.replaceWithText ("<NotTavi/>"));
    // The cases below keep plain c_str() pointers, so these strings must stay alive and unchanged
    // until the loop ends.
    const auto missing = folder.getChildFile ("Missing.tavipreset").getFullPathName().toStdString();
    const auto brokenPath = broken.getFullPathName().toStdString();
    const auto folderPath = folder.getFullPathName().toStdString();

    struct Case
    {
        uint32_t kind;
        const char* location;
        const char* key;
    };
    // Indexes run from 0 to 39, so "40" is the first past the end. "012" would parse to the valid
    // 12; its refusal shows that a key must have exactly the form discovery hands out. The file
    // rows cover a relative path, a missing file, foreign content, a folder and no path at all.
    // The last row has a key that would be valid for the plug-in location, so the unknown kind is
    // what gets it refused.
    const Case cases[] {
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "40" },
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "-1" },
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "012" },
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Orbit" },
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "" },
        { CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr },
        { CLAP_PRESET_DISCOVERY_LOCATION_FILE, "UserPresets/Broken.tavipreset", nullptr },
        { CLAP_PRESET_DISCOVERY_LOCATION_FILE, missing.c_str(), nullptr },
        { CLAP_PRESET_DISCOVERY_LOCATION_FILE, brokenPath.c_str(), nullptr },
        { CLAP_PRESET_DISCOVERY_LOCATION_FILE, folderPath.c_str(), nullptr },
        { CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nullptr },
        { 7, nullptr, "1" },
    };

    // Sets a value beforehand, so a refused load that falls back to other settings shows up in the
    // byte comparison.
    setFromHost (ClapIds::mix, 0.4);
    const auto before = pluginState();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.location != nullptr ? c.location : "null") + " " + (c.key != nullptr ? c.key : "null"));
        const auto errors = host.presetErrors.size();
        EXPECT_FALSE (presetLoad->from_location (plugin, c.kind, c.location, c.key));
        // Errors add up over the loop, so the count is compared with the one taken before the
        // call: one report for each refused load.
        ASSERT_EQ (host.presetErrors.size(), errors + 1);
        EXPECT_FALSE (host.presetErrors.back().message.empty());
        EXPECT_EQ (pluginState(), before);
    }
    EXPECT_TRUE (host.presetsLoaded.empty());
}

} // namespace Tavi::Testing
