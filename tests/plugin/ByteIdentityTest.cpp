// Saved states, user preset files, the favourites file and renders keep their exact bytes for the
// same settings: the hashes below were taken from the processor before its parameters moved into
// one table (those of states and preset files again when the head model's parameter joined it:
// one more PARAM; those of the renders when the source placement moved to single precision,
// within 1e-5 relative RMS, see RenderReferenceTest), and any change to what is written or
// rendered shows here first.

#include "plugin/TaviAudioProcessor.h"
#include "presets/PresetTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    // 64-bit FNV-1a: stable across compilers and runs, unlike std::hash.
    struct Fnv
    {
        std::uint64_t hash = 14695981039346656037ull;

        void add (const void* data, size_t size)
        {
            const auto* bytes = static_cast<const unsigned char*> (data);
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
    };

    std::uint64_t hashOf (const void* data, size_t size)
    {
        Fnv f;
        f.add (data, size);
        return f.hash;
    }

    std::string hex (std::uint64_t h) { return juce::String::toHexString ((juce::int64) h).paddedLeft ('0', 16).toStdString(); }

    std::uint64_t hashOf (const juce::MemoryBlock& block) { return hashOf (block.getData(), block.getSize()); }

    std::uint64_t hashOfFile (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return hashOf (data);
    }

    std::uint64_t stateHash (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return hashOf (block);
    }

    std::uint64_t presetXmlHash (TaviAudioProcessor& p)
    {
        const auto text = p.presets.buildPresetXml();
        return hashOf (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // A host transport: playing at a fixed tempo from a position, advancing with the samples.
    class PlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setPpqPosition (startPpq + (double) samples / sampleRate * bpm / 60.0);
            return info;
        }

        double bpm = 120.0, startPpq = 0.0, sampleRate = 48000.0;
        juce::int64 samples = 0;
    };

    // Output samples of one second of noise (peaks at 0.5, below the limiter's knee) through a
    // factory preset, as a host renders it.
    std::uint64_t renderHash (int preset, double bpm, int blockSize)
    {
        TaviAudioProcessor p;
        PlayHead head;
        head.bpm = bpm;
        head.startPpq = 1.5;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, blockSize);
        p.presets.loadFactoryPreset (preset, false);

        Fnv f;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::uint32_t noise = 2463534242u;
        for (int done = 0; done < 48000; done += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    buffer.setSample (ch, i, 0.5f * ((float) (noise >> 8) / 8388608.0f - 1.0f));
                }
            p.processBlock (buffer, midi);
            head.samples += blockSize;
            for (int ch = 0; ch < 2; ++ch)
                f.add (buffer.getReadPointer (ch), sizeof (float) * (size_t) blockSize);
        }
        p.setPlayHead (nullptr);
        return f.hash;
    }

    juce::ValueTree twoMappings()
    {
        juce::ValueTree maps ("MidiMappings");
        for (const auto& [num, kind] : { std::pair { 7, (int) MidiTargetKind::Radius }, { 20, (int) MidiTargetKind::Mutate } })
        {
            juce::ValueTree m ("Map");
            m.setProperty ("src", 0, nullptr);
            m.setProperty ("ch", 2, nullptr);
            m.setProperty ("num", num, nullptr);
            m.setProperty ("inv", num == 7, nullptr);
            m.setProperty ("kind", kind, nullptr);
            m.setProperty ("sub", 0, nullptr);
            maps.appendChild (m, nullptr);
        }
        return maps;
    }

    class ByteIdentity : public TemporaryHomeTest
    {
    };
} // namespace

TEST_F (ByteIdentity, StatesPresetFilesAndFavourites)
{
    TaviAudioProcessor fresh;
    EXPECT_EQ (hex (stateHash (fresh)), "bf216f9221db679e") << "a new processor's state";
    EXPECT_EQ (hex (presetXmlHash (fresh)), "9a7d5919588696aa") << "a new processor's preset file text";

    TaviAudioProcessor p;
    p.presets.loadFactoryPreset (24, false);
    p.setParameterPlain (ParamIDs::radius, 0.613f, true);
    p.lfoBank.setSlot (3, { true, 2, 1, -0.45f, false });
    p.knobLocks[2] = p.knobLocks[5] = true;
    p.midiTable.readMappingsTree (twoMappings());
    EXPECT_EQ (hex (stateHash (p)), "216bc0e41bf15f8c") << "an edited factory preset with mappings";

    ASSERT_TRUE (p.presets.saveUserPreset ("  My:Preset? "));
    EXPECT_EQ (hex (hashOfFile (PresetManager::getUserPresetFolder().getChildFile ("MyPreset.tavipreset"))), "4d5226c6c12b19b7")
        << "its preset file";
    EXPECT_EQ (hex (stateHash (p)), "9109947f65ad6e57") << "the state once saved as a user preset";

    p.presets.toggleFavourite ("user:MyPreset");
    p.presets.toggleFavourite ("factory:Doppler Satellite");
    EXPECT_EQ (hex (hashOfFile (PresetManager::getAppDataFolder().getChildFile ("favorites.txt"))), "fad80f2d4ad2d052")
        << "the favourites file";

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    TaviAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateHash (restored), hashOf (saved)) << "a restored state saves as it was loaded";
}

TEST_F (ByteIdentity, Renders)
{
    struct Case
    {
        int preset;
        double bpm;
        int blockSize;
        const char* hash;
    };
    const Case cases[] {
        { 0, 120.0, 480, "c6853b26fbcc3be2" },
        { 18, 120.0, 512, "0e552758ba7007af" },
        { 24, 97.0, 256, "35fc807d024be39d" },
        { 33, 150.0, 480, "a7e59ea10bb66750" },
        { 39, 140.0, 128, "f4175f293334b6f8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hex (renderHash (c.preset, c.bpm, c.blockSize)), c.hash) << "preset " << c.preset;
}
