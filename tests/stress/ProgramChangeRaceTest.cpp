// A host that changes programs from a thread of its own (VST3 hosts on Linux do) while the
// message thread shows the preset's name and saves the state. Under ThreadSanitizer
// (scripts/sanitize.sh tsan) a preset identity shared as plain fields is reported; in every
// build no reader may see half of a change: a name, key and saved identity always belong to one
// preset.

#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    class ProgramChangeRace : public TemporaryHomeTest
    {
    };

    // The name and key must describe one preset: the user preset, or one factory preset.
    bool nameMatchesKey (const juce::String& name, const juce::String& key)
    {
        return key == "user:" + name || key == "factory:" + name;
    }
} // namespace

TEST_F (ProgramChangeRace, HostThreadChangesProgramsWhileTheMessageThreadReadsAndSaves)
{
    TaviAudioProcessor p;
    ASSERT_TRUE (p.presets.saveUserPreset ("Mine"));
    juce::StringArray bankNames;
    for (const auto& preset : p.presets.getFactoryBank())
        bankNames.add (preset.name);

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };
    std::thread host ([&] {
        for (int i = 0; ! stop; ++i)
        {
            p.setCurrentProgram (i % p.getNumPrograms());
            if (p.getProgramName (p.getCurrentProgram()).isEmpty())
                ADD_FAILURE() << "a program without a name";
            changes.fetch_add (1);
        }
    });

    int torn = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (i % 50 == 0)
            p.presets.loadUserPreset ("Mine", true); // the message thread makes a user preset current now and then

        const auto identity = p.presets.getIdentity();
        const auto name = p.presets.getCurrentPresetName();
        const auto key = p.presets.getCurrentPresetKey();
        torn += identity.isUserPreset == identity.userPresetName.isEmpty() ? 1 : 0;
        torn += juce::isPositiveAndBelow (identity.presetIndex, p.getNumPrograms()) ? 0 : 1;
        // Each reads the identity once, so a change may land between them, but neither is torn.
        torn += name == "Mine" || bankNames.contains (name) ? 0 : 1;
        torn += key == "user:Mine" || bankNames.contains (key.fromFirstOccurrenceOf ("factory:", false, false)) ? 0 : 1;

        juce::MemoryBlock state;
        p.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        const bool user = xml->getBoolAttribute ("isUserPreset");
        torn += user == xml->getStringAttribute ("userPresetName").isEmpty() ? 1 : 0;
    }
    stop = true;
    host.join();

    EXPECT_EQ (torn, 0) << "identities read half-changed";
    EXPECT_GT (changes.load(), 0);

    // Once the host is done, the name and key agree again and the state restores as saved.
    EXPECT_TRUE (nameMatchesKey (p.presets.getCurrentPresetName(), p.presets.getCurrentPresetKey()));
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    TaviAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (copy.presets.getIdentity(), p.presets.getIdentity());
}
