#pragma once

#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <string>

namespace Tavi::Testing
{

// The parameter values of a saved plug-in state that are missing or not finite, as
// "id=value" words; empty when every one of the table's parameters is there and finite.
inline std::string nonFiniteStateValues (const void* data, size_t size)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    if (xml == nullptr)
        return "no state";

    std::string bad;
    int found = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++found;
        const auto value = param->getDoubleAttribute ("value", std::nan (""));
        if (! std::isfinite (value))
            bad += (param->getStringAttribute ("id") + "=" + param->getStringAttribute ("value") + " ").toStdString();
    }
    return found == numParameters ? bad : bad + "(" + std::to_string (found) + " parameters)";
}

} // namespace Tavi::Testing
