/*
 * Turns the rows of parameterTable into JUCE parameters: createParameterLayout visits them in
 * table order and hands each object from makeParameter to the layout, which then owns it.
 */
#include "params/ParameterLayout.h"

namespace Tavi
{

namespace
{
    constexpr int versionHint = 1;

    juce::StringArray labelsOf (const ParameterRow& p)
    {
        juce::StringArray result;
        for (const auto* label : p.choices)
            result.add (label);
        return result;
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& p)
    {
        const juce::ParameterID id { p.id, versionHint };
        switch (p.type)
        {
            case ParameterType::choice:
                // The default is an index into the labels, such as 6 for syncRate.
                return std::make_unique<juce::AudioParameterChoice> (id, p.name, labelsOf (p), (int) p.defaultValue);
            case ParameterType::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue > 0.5f);
            case ParameterType::number:
                // Numbers are built after the switch, so the function returns a parameter on every
                // path.
                break;
        }
        // A skew below 1 gives low values more travel, as with freeHz at 0.35.
        return std::make_unique<juce::AudioParameterFloat> (id, p.name,
                                                            juce::NormalisableRange<float> { p.start, p.end, p.step, p.skew },
                                                            p.defaultValue,
                                                            juce::AudioParameterFloatAttributes().withLabel (p.unit));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : parameterTable)
        layout.add (makeParameter (p));
    return layout;
}

} // namespace Tavi
