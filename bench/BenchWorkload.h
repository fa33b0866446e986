#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Tavi::Bench
{

// The stereo material every measurement feeds: a warm-up part (not timed) and the timed part.
struct Workload
{
    enum class Kind { noise, denormal };

    juce::AudioBuffer<float> warmUp;
    juce::AudioBuffer<float> timed;
};

inline constexpr double warmUpSeconds = 0.25;
inline constexpr float loudLevel = 0.9f;          // peak of the loud part of the denormal workload
inline constexpr float denormalTailLevel = 1.0e-37f; // products of this fall below the smallest normal float

// Noise: stereo white noise throughout. Denormal: loud noise in the warm-up, then a long,
// very quiet noise tail whose filter and feedback states run into the subnormal range.
Workload makeWorkload (Workload::Kind kind, double sampleRate, double timedSeconds);

juce::String describe (Workload::Kind kind);

} // namespace Tavi::Bench
