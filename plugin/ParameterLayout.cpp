/*
 * Builds the parameter layout that the processor hands to its value tree: ranges, steps, skews,
 * defaults and unit labels. The helpers wrap JUCE's parameter classes and give every ID the same
 * version hint. Values here are plain ones, which JUCE converts to and from the host's 0 to 1.
 */
#include "plugin/ParameterLayout.h"
#include "engine/SyncRateTable.h"

namespace Tavi
{

namespace
{
    // JUCE uses this hint to order Audio Unit parameters, so one added in a later release needs a
    // higher number, while these keep theirs.
    constexpr int versionHint = 1;

    juce::ParameterID pid (const char* id) { return { id, versionHint }; }

    // The position of a label in the container becomes the index of that choice.
    juce::StringArray toStringArray (const auto& labels)
    {
        juce::StringArray result;
        for (const auto* label : labels)
            result.add (label);
        return result;
    }

    // A skew below 1 gives the low values more of the control's travel. For Free Rate (0.05 to 12,
    // skew 0.35) the middle position is 0.05 + 11.95 * 0.5^(1 / 0.35), about 1.7 Hz.
    std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const char* name, float start, float end,
                                                           float step, float skew, float def, const char* label = "")
    {
        return std::make_unique<juce::AudioParameterFloat> (pid (id), name, juce::NormalisableRange<float> { start, end, step, skew },
                                                            def, juce::AudioParameterFloatAttributes().withLabel (label));
    }

    std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, const char* name, bool def)
    {
        return std::make_unique<juce::AudioParameterBool> (pid (id), name, def);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of these calls is the order the host sees, so it has to agree with
    // allParameterIds.
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (mode), "Motion Mode", toStringArray (modeLabels), 0));
    layout.add (boolParam (sync, "Tempo Sync", true));
    // The default is an index, not a rate: 6 picks the seventh label.
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (syncRate), "Sync Rate", toStringArray (syncRateLabels), 6));
    layout.add (floatParam (freeHz, "Free Rate", 0.05f, 12.0f, 0.01f, 0.35f, 0.25f, "Hz"));
    layout.add (floatParam (radius, "Radius", 0.0f, 1.0f, 0.001f, 1.0f, 0.78f));
    layout.add (floatParam (depth, "3D Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.74f));
    layout.add (floatParam (doppler, "Doppler", 0.0f, 1.0f, 0.001f, 1.0f, 0.24f));
    layout.add (floatParam (air, "Distance Air", 0.0f, 1.0f, 0.001f, 1.0f, 0.30f));
    layout.add (floatParam (monoBassHz, "Mono Bass", 0.0f, 300.0f, 1.0f, 0.75f, 110.0f, "Hz"));
    layout.add (floatParam (mix, "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f));
    layout.add (boolParam (dualMode, "Dual Mirror", false));
    layout.add (boolParam (reverseDir, "Reverse Direction", false));
    layout.add (boolParam (reactOn, "Audio Reactive", false));
    layout.add (floatParam (manualX, "Position X", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f));
    layout.add (floatParam (manualY, "Position Y", -1.0f, 1.0f, 0.001f, 1.0f, 0.65f));
    layout.add (boolParam (bypass, "Bypass", false));

    return layout;
}

} // namespace Tavi
