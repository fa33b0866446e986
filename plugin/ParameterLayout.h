/*
 * Fixes the parameters' IDs, their number and their order for the code that looks them up. Loops
 * over the arrays replace lists of names elsewhere, as when the processor registers its listeners.
 * The ID lists and createParameterLayout() have to change together.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace Tavi
{

namespace ParamIDs
{
    // JUCE writes these strings into saved states as each parameter's id, so changing one cuts it
    // off from the values saved under the old text.
    inline constexpr const char* mode = "mode";
    inline constexpr const char* sync = "sync";
    inline constexpr const char* syncRate = "syncRate";
    inline constexpr const char* freeHz = "freeHz";
    inline constexpr const char* radius = "radius";
    inline constexpr const char* depth = "depth";
    inline constexpr const char* doppler = "doppler";
    inline constexpr const char* air = "air";
    inline constexpr const char* monoBassHz = "monoBassHz";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* dualMode = "dualMode";
    inline constexpr const char* reverseDir = "reverseDir";
    inline constexpr const char* reactOn = "reactOn";
    inline constexpr const char* manualX = "manualX";
    inline constexpr const char* manualY = "manualY";
    inline constexpr const char* bypass = "bypass";
} // namespace ParamIDs

// Sizes both ID arrays. If it grows and a list does not, the code still compiles, but the list
// ends in a null pointer that is then used as an ID.
constexpr int numParameters = 16;

// All sixteen IDs in creation (host) order.
inline constexpr std::array<const char*, numParameters> allParameterIds {
    ParamIDs::mode, ParamIDs::sync, ParamIDs::syncRate, ParamIDs::freeHz, ParamIDs::radius, ParamIDs::depth,
    ParamIDs::doppler, ParamIDs::air, ParamIDs::monoBassHz, ParamIDs::mix, ParamIDs::dualMode,
    ParamIDs::reverseDir, ParamIDs::reactOn, ParamIDs::manualX, ParamIDs::manualY, ParamIDs::bypass
};

// The fifteen IDs whose changes mark the preset modified: every one but bypass.
inline constexpr std::array<const char*, numParameters - 1> listenedParameterIds {
    ParamIDs::mode, ParamIDs::sync, ParamIDs::syncRate, ParamIDs::freeHz, ParamIDs::radius, ParamIDs::depth,
    ParamIDs::doppler, ParamIDs::air, ParamIDs::monoBassHz, ParamIDs::mix, ParamIDs::dualMode,
    ParamIDs::reverseDir, ParamIDs::reactOn, ParamIDs::manualX, ParamIDs::manualY
};

// The index is the stored value of the mode parameter: 0 is ORBIT, 5 is MANUAL. Another order
// would give saved values another meaning.
inline constexpr std::array<const char*, 6> modeLabels { "ORBIT", "FIGURE-8", "PENDULUM", "DRIFT", "STEP", "MANUAL" };

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace Tavi
