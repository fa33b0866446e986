#pragma once

#include "engine/EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace Tavi
{

// The smoothed control values of a run of up to `capacity` samples, one array per control.
struct ControlBlock
{
    static constexpr int capacity = 64;

    alignas (16) float radius[capacity] {}, depth[capacity] {}, doppler[capacity] {}, air[capacity] {};
    alignas (16) float mix[capacity] {}, manualX[capacity] {}, manualY[capacity] {}, bypassGain[capacity] {};
};

// The eight linear control ramps: radius, depth, doppler and air over 30 ms; mix, the
// manual position and the bypass gain over 15 ms.
class ControlSmoothers
{
public:
    static constexpr double slowRampSeconds = 0.03;
    static constexpr double fastRampSeconds = 0.015;

    // Sets the ramp lengths and snaps every value to its target.
    void prepare (double sampleRate) noexcept
    {
        for (auto* s : { &radius, &depth, &doppler, &air })
            s->reset (sampleRate, slowRampSeconds);
        for (auto* s : { &mix, &manualX, &manualY, &bypassGain })
            s->reset (sampleRate, fastRampSeconds);
    }

    void setTargets (const EngineSettings& settings) noexcept
    {
        radius.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.radius));
        depth.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.depth));
        doppler.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.doppler));
        air.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.air));
        mix.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.mix));
        manualX.setTargetValue (juce::jlimit (-1.0f, 1.0f, settings.manualX));
        manualY.setTargetValue (juce::jlimit (-1.0f, 1.0f, settings.manualY));
        bypassGain.setTargetValue (settings.bypass ? 0.0f : 1.0f);
    }

    // The next numSamples values of every control, one getNextValue() per sample. A settled
    // control whose array already holds its value there is not written again.
    void fill (ControlBlock& block, int numSamples) noexcept
    {
        fill (radius, block.radius, numSamples);
        fill (depth, block.depth, numSamples);
        fill (doppler, block.doppler, numSamples);
        fill (air, block.air, numSamples);
        fill (mix, block.mix, numSamples);
        fill (manualX, block.manualX, numSamples);
        fill (manualY, block.manualY, numSamples);
        fill (bypassGain, block.bypassGain, numSamples);
    }

private:
    // A smoother, and how many of its array's first values hold its settled value.
    struct Control
    {
        juce::SmoothedValue<float> smoother;
        float filledValue = 0.0f;
        int filledCount = 0;

        void reset (double sampleRate, double seconds) noexcept
        {
            smoother.reset (sampleRate, seconds);
            filledCount = 0;
        }
        void setTargetValue (float target) noexcept { smoother.setTargetValue (target); }
    };

    static void fill (Control& control, float* values, int numSamples) noexcept
    {
        int n = 0;
        if (control.smoother.isSmoothing())
        {
            auto smoother = control.smoother; // a local: the stores into values could alias the member
            for (; n < numSamples && smoother.isSmoothing(); ++n)
                values[n] = smoother.getNextValue();
            control.smoother = smoother;
        }

        const float target = control.smoother.getTargetValue();
        const bool held = n == 0 && control.filledCount >= numSamples
                       && std::bit_cast<std::uint32_t> (control.filledValue) == std::bit_cast<std::uint32_t> (target);
        if (held)
            return;
        std::fill (values + n, values + numSamples, target);
        control.filledValue = target;
        control.filledCount = n == 0 ? numSamples : 0;
    }

    Control radius, depth, doppler, air, mix, manualX, manualY, bypassGain;
};

} // namespace Tavi
