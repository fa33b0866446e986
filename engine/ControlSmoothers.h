#pragma once

#include "engine/EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace Tavi
{

// The smoothed control values of one sample.
struct ControlValues
{
    float radius, depth, doppler, air, mix, manualX, manualY, bypassGain;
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

    ControlValues next() noexcept
    {
        return { radius.getNextValue(), depth.getNextValue(), doppler.getNextValue(), air.getNextValue(),
                 mix.getNextValue(), manualX.getNextValue(), manualY.getNextValue(), bypassGain.getNextValue() };
    }

private:
    juce::SmoothedValue<float> radius, depth, doppler, air, mix, manualX, manualY, bypassGain;
};

} // namespace Tavi
