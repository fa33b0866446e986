#pragma once

#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi
{

// The state tree type of the parameters, of saved states and of preset files.
inline constexpr const char* parameterStateType = "TaviState";

// The host parameters of the table, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace Tavi
