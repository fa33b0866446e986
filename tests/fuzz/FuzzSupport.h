#pragma once

// Shared by the fuzz targets: one-time set-up and the checks every target runs on the
// processor an input has been through. A failed check aborts, which libFuzzer reports as a
// crash and keeps the input.

#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"
#include "TemporaryFolder.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The entry points libFuzzer calls; each target defines both.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace Tavi::Fuzzing
{

[[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "fuzz check failed: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

inline void check (bool condition, const char* what, const juce::String& detail = {})
{
    if (! condition)
        fail (what, detail);
}

// JUCE's message manager on this thread (so it is the message thread of every processor), and
// HOME in a fresh temporary folder, removed at exit, so no input touches the real user folder.
inline void initialise()
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;

    static juce::File home = Testing::makeTemporaryFolder ("tavi-fuzz-home");
    if (home == juce::File())
        fail ("set-up", "no temporary home folder");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit ([] { home.deleteRecursively(); });

    // Never shut down: JUCE's own statics are gone by the time an exit handler could run.
    juce::initialiseJuce_GUI();
}

// What the untrusted-XML readers let through nests no deeper than they promise.
inline void checkAcceptedTree (const juce::ValueTree& tree)
{
    const std::function<int (const juce::ValueTree&)> depthOf = [&depthOf] (const juce::ValueTree& t) {
        int deepest = 0;
        for (const auto& child : t)
            deepest = std::max (deepest, depthOf (child));
        return deepest + 1;
    };
    if (tree.isValid())
        check (depthOf (tree) <= maxXmlElementDepth, "accepted XML nests too deep");
}

// libFuzzer's default input length follows the seeds; each target sets one that reaches its
// caps (a host state's 4 MB and a little more), unless the command line gives -max_len.
inline void setDefaultMaxLength (int* argc, char*** argv, std::size_t bytes)
{
    static std::vector<std::string> storage;
    static std::vector<char*> arguments;
    for (int i = 1; i < *argc; ++i)
        if (std::string ((*argv)[i]).rfind ("-max_len=", 0) == 0)
            return;
    arguments.assign (*argv, *argv + *argc);
    storage.push_back ("-max_len=" + std::to_string (bytes));
    arguments.insert (arguments.begin() + 1, storage.back().data());
    arguments.push_back (nullptr);
    *argc = (int) arguments.size() - 1;
    *argv = arguments.data();
}

inline void checkFinite (const float* samples, int numSamples, const char* what)
{
    for (int i = 0; i < numSamples; ++i)
        if (! (std::isfinite (samples[i]) && std::abs (samples[i]) <= 4.0f))
            fail (what, juce::String (samples[i]) + " at " + juce::String (i));
}

// A state a plug-in format saved: the processor's document, whose every PARAM naming a
// parameter holds a finite value inside its range (ranges from the reference processor).
inline void checkSavedDocument (TaviAudioProcessor& reference, const void* data, std::size_t size)
{
    const auto tree = readUntrustedXmlFromBinary (data, (int) size);
    check (tree.hasType ("TaviState"), "saved state is a document of the processor",
           juce::String ((int) size) + " bytes");
    for (const auto& child : tree)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (reference.parameters.getParameter (child["id"].toString()));
        if (param == nullptr)
            continue;
        const auto value = (double) child["value"];
        const auto& range = param->getNormalisableRange();
        if (! (std::isfinite (value) && value >= range.start && value <= range.end))
            fail ("saved parameter value", child["id"].toString() + " = " + child["value"].toString());
    }
}

// Every parameter holds a finite value inside its range.
inline void checkParameters (TaviAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        check (ranged != nullptr, "parameter type");
        const auto id = ranged->getParameterID();
        const float normalised = ranged->getValue();
        if (! (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f))
            fail ("normalised value", id + " = " + juce::String (normalised));

        const auto& range = ranged->getNormalisableRange();
        const auto* cell = p.parameters.getRawParameterValue (id);
        check (cell != nullptr, "raw value cell", id);
        const float plain = cell->load();
        if (! (std::isfinite (plain) && plain >= range.start && plain <= range.end))
            fail ("plain value", id + " = " + juce::String (plain));
    }
}

// Every LFO slot holds clamped settings.
inline void checkLfoSlots (const TaviAudioProcessor& p)
{
    for (int slot = 0; slot < numKnobSlots; ++slot)
    {
        const auto s = p.lfoBank.getSlot (slot);
        check (s.shape >= 0 && s.shape <= 4, "lfo shape");
        check (s.rate >= 0 && s.rate <= 8, "lfo rate");
        check (std::isfinite (s.depth) && s.depth >= -1.0f && s.depth <= 1.0f, "lfo depth");
        check (std::isfinite (p.lfoBank.getOutput (slot)), "lfo output");
    }
}

inline void checkPresetFields (const TaviAudioProcessor& p)
{
    const int presetIndex = p.presets.getIdentity().presetIndex;
    check (presetIndex >= 0 && presetIndex < (int) p.presets.getFactoryBank().size(), "preset index");
}

// Renders a few blocks of a sine through the processor: the output stays finite and bounded.
inline void checkRender (TaviAudioProcessor& p, int numBlocks = 2, int blockSize = 128)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = buffer.getSample (ch, i);
                if (! (std::isfinite (x) && std::abs (x) <= 4.0f))
                    fail ("rendered sample", juce::String (x));
            }
    }
    check (std::isfinite (p.readout.sourceX.load()) && std::isfinite (p.readout.sourceY.load()), "readout");
}

inline void checkProcessor (TaviAudioProcessor& p)
{
    checkParameters (p);
    checkLfoSlots (p);
    checkPresetFields (p);
    checkRender (p);
}

// The document a saved state holds: the framework's wrapper, a TaviState root, the three
// added children exactly once each and no more than the table and the bank can hold. Read as a
// value tree, whose names compare exactly (XmlElement's tag look-ups ignore case).
inline void checkSavedState (TaviAudioProcessor& p, const juce::MemoryBlock& saved)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    check (xml != nullptr, "saved state parses");
    const auto tree = juce::ValueTree::fromXml (*xml);
    check (tree.hasType ("TaviState"), "saved state root");

    const auto count = [&tree] (const char* type) {
        int n = 0;
        for (const auto& child : tree)
            n += child.hasType (type) ? 1 : 0;
        return n;
    };
    if (count ("KnobLfos") != 1 || count ("KnobLocks") != 1 || count ("MidiMappings") != 1)
        fail ("saved state children", xml->toString());
    check (tree.getChildWithName ("KnobLfos").getNumChildren() <= numKnobSlots, "saved slots");
    check (tree.getChildWithName ("MidiMappings").getNumChildren() <= MidiMappingTable::maxMappings, "saved mappings");
    const int index = tree.getProperty ("presetIndex", -1);
    check (index >= 0 && index < (int) p.presets.getFactoryBank().size(), "saved preset index");
}

} // namespace Tavi::Fuzzing
