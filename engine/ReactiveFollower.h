#pragma once

#include <juce_core/juce_core.h>

namespace Tavi
{

// One-pole coefficient for a time constant: 1 - e^(-1 / (fs * tau)).
inline float onePoleCoefficient (double sampleRate, double tauSeconds) noexcept
{
    return 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * tauSeconds));
}

// Follows the input level and turns its transients into an outward push of the source.
class ReactiveFollower
{
public:
    static constexpr double attackSeconds = 0.005, releaseSeconds = 0.11, slowSeconds = 0.24;
    static constexpr float maxPush = 0.42f;

    void reset() noexcept { fast = slow = react = 0.0f; }

    void setSampleRate (double sampleRate) noexcept
    {
        kA = onePoleCoefficient (sampleRate, attackSeconds);
        kR = onePoleCoefficient (sampleRate, releaseSeconds);
        kS = onePoleCoefficient (sampleRate, slowSeconds);
    }

    // Runs the followers on one input sample pair; returns the current push.
    float process (float inL, float inR, bool reactOn) noexcept
    {
        followEnvelopes (inL, inR);
        const float transient = juce::jlimit (0.0f, 1.0f, (fast - 0.72f * slow) * 3.2f);
        const float target = reactOn ? std::min (transient * maxPush, maxPush) : 0.0f;
        react += (target - react) * (target > react ? kA : kR);
        return react;
    }

    // Whether process() can move the push: the reaction is on, or still settling to zero.
    bool isReacting (bool reactOn) const noexcept { return reactOn || react != 0.0f; }

    // process() while the reaction is off and settled at zero: only the envelopes run, the
    // push stays zero.
    float followEnvelopes (float inL, float inR) noexcept
    {
        const float e = (std::abs (inL) + std::abs (inR)) * 0.5f;
        fast += (e - fast) * (e > fast ? kA : kR);
        slow += (e - slow) * kS;
        return 0.0f;
    }

    float getFastEnvelope() const noexcept { return fast; }

private:
    float fast = 0.0f, slow = 0.0f, react = 0.0f;
    float kA = 0.0f, kR = 0.0f, kS = 0.0f;
};

} // namespace Tavi
