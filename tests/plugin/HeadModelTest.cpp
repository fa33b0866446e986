// The head model as a parameter and the binaural set in the processor: older states and preset
// files load as Classic, factory presets and Mutate leave it Classic or alone, a user's SOFA
// file is saved by its path and comes back (or, gone, gives way to the built-in set with a
// notice), and a set swapped in while audio runs costs the audio thread no allocation or lock.

#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    int headModelOf (TaviAudioProcessor& p) { return p.makeEngineSettings().headModel; }

    juce::MemoryBlock stateOf (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    class HeadModelParameter : public TemporaryHomeTest
    {
    };
} // namespace

TEST_F (HeadModelParameter, OlderStatesAndPresetFilesLoadAsClassicAndNeitherPresetsNorMutateChangeIt)
{
    // A state and a preset file as written before the parameter existed: no headModel PARAM.
    TaviAudioProcessor source;
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (source).getData(), (int) stateOf (source).getSize());
    ASSERT_NE (xml, nullptr);
    auto presetXml = juce::parseXML (source.presets.buildPresetXml());
    ASSERT_NE (presetXml, nullptr);
    for (auto* doc : { xml.get(), presetXml.get() })
        for (auto* param : doc->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "headModel")
            {
                doc->removeChildElement (param, true);
                break;
            }
    juce::MemoryBlock olderState;
    juce::AudioProcessor::copyXmlToBinary (*xml, olderState);

    TaviAudioProcessor p;
    p.setParameterPlain (ParamIDs::headModel, 1.0f, true);
    ASSERT_TRUE (p.restoreStateInformation (olderState.getData(), (int) olderState.getSize()));
    EXPECT_EQ (headModelOf (p), 0) << "a state without it";

    p.setParameterPlain (ParamIDs::headModel, 1.0f, true);
    ASSERT_TRUE (p.presets.applyPresetXml (presetXml->toString(), true));
    EXPECT_EQ (headModelOf (p), 0) << "a preset file without it";

    for (const auto& preset : p.presets.getFactoryBank())
        EXPECT_EQ (preset.settings.headModel, 0) << preset.name;

    p.setParameterPlain (ParamIDs::headModel, 1.0f, true);
    for (int i = 0; i < 20; ++i)
        p.mutate (true);
    EXPECT_EQ (headModelOf (p), 1) << "Mutate leaves it alone";

    // Saved and restored like every parameter; changing it marks the preset modified.
    p.presets.loadFactoryPreset (3, true);
    EXPECT_EQ (headModelOf (p), 0);
    EXPECT_FALSE (p.presets.presetModified.load());
    p.setParameterPlain (ParamIDs::headModel, 1.0f, true);
    EXPECT_TRUE (p.presets.presetModified.load());
    TaviAudioProcessor restored;
    const auto saved = stateOf (p);
    ASSERT_TRUE (restored.restoreStateInformation (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (headModelOf (restored), 1);
}

TEST_F (HeadModelParameter, AUserSofaFileIsSavedByItsPathAndAMissingOneFallsBackToTheBuiltInSet)
{
    const auto folder = makeTemporaryFolder ("tavi-head-model");
    ASSERT_TRUE (folder.isDirectory());
    const auto own = folder.getChildFile ("own.sofa");
    ASSERT_TRUE (juce::File (TAVI_KEMAR_SOFA).copyFileTo (own));

    TaviAudioProcessor p;
    const auto builtInName = p.hrtf.getSetName();
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize())->hasAttribute ("hrtfFile"), false)
        << "the built-in set saves nothing";

    juce::String error;
    EXPECT_FALSE (p.hrtf.loadFile (folder.getChildFile ("none.sofa").getFullPathName(), error));
    EXPECT_TRUE (error.isNotEmpty());
    ASSERT_TRUE (p.hrtf.loadFile (own.getFullPathName(), error)) << error;
    const auto saved = stateOf (p);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->getStringAttribute ("hrtfFile"),
               own.getFullPathName());
    EXPECT_FALSE (p.presets.buildPresetXml().contains ("hrtfFile")) << "presets do not carry it";

    TaviAudioProcessor restored;
    ASSERT_TRUE (restored.restoreStateInformation (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (restored.hrtf.getUserPath(), own.getFullPathName());
    EXPECT_EQ (restored.hrtf.getNotice(), "");
    EXPECT_EQ (stateOf (restored), saved);

    // Gone: the built-in set plays, the editor is told, and the path stays for the next save.
    ASSERT_TRUE (own.deleteFile());
    TaviAudioProcessor afterwards;
    ASSERT_TRUE (afterwards.restoreStateInformation (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (afterwards.hrtf.getSetName(), builtInName);
    EXPECT_TRUE (afterwards.hrtf.getNotice().contains ("own.sofa is missing")) << afterwards.hrtf.getNotice();
    EXPECT_EQ (stateOf (afterwards), saved);
    folder.deleteRecursively();
}

TEST_F (HeadModelParameter, SetsSwappedInWhileAudioRunsCostTheAudioThreadNoAllocationOrLock)
{
    TaviAudioProcessor p;
    p.setParameterPlain (ParamIDs::headModel, 1.0f, false);
    p.setParameterPlain (ParamIDs::dualMode, 1.0f, false);
    p.setParameterPlain (ParamIDs::mode, 0.0f, false);
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<long> allocations { 0 }, locks { 0 }, blocks { 0 };
    float peak = 0.0f;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running.load() || blocks.load() < 200)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            ScopedAllocationCounter allocationCounter;
            ScopedLockCounter lockCounter;
            p.processBlock (buffer, midi);
            allocations += allocationCounter.getCount() + allocationCounter.getFreeCount();
            locks += lockCounter.getCount();
            peak = std::max (peak, buffer.getMagnitude (0, 256));
            ++blocks;
        }
    });

    // The message thread: the user's set and the built-in one in turn, freed as they retire.
    for (int i = 0; i < 6; ++i)
    {
        juce::String error;
        if (i % 2 == 0)
            EXPECT_TRUE (p.hrtf.loadFile (TAVI_KEMAR_SOFA, error)) << error;
        else
            p.hrtf.useBuiltIn();
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
        p.runHousekeeping();
    }
    running = false;
    audio.join();
    p.runHousekeeping();

    EXPECT_GE (blocks.load(), 200);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.0f);
}
