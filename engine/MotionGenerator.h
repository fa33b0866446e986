#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/EngineSettings.h"
#include "engine/ReactiveFollower.h"
#include "engine/SineCosineRotor.h"
#include "engine/Trajectories.h"

namespace Tavi
{

// Host transport as the engine sees it for one block.
struct TransportState
{
    double bpm = 120.0;
    bool isPlaying = false;
    double ppqPosition = -1.0;
};

// Decides where the source is at every sample: rate and phase (free or locked to the host),
// the six trajectories, the manual offset and the audio-reactive push of the radius.
class MotionGenerator
{
public:
    static constexpr double startDriftPhases[3] { 0.37, 1.91, 4.13 };
    static constexpr double driftWrap = 628.3;
    static constexpr double stepGlideSeconds = 0.016;

    void setSampleRate (double newSampleRate) noexcept;
    void reset() noexcept;

    // Block set-up: rate, direction, host lock, coefficients and mode for the coming samples.
    void beginBlock (const EngineSettings& settings, const TransportState& transport) noexcept;

    // One sample: runs the followers, advances the phases and returns the position.
    FieldPosition next (float inL, float inR, const ControlValues& controls) noexcept
    {
        const float push = follower.process (inL, inR, reactOn);

        phase += phaseIncrement;
        while (phase >= 1.0) phase -= 1.0;
        while (phase < 0.0) phase += 1.0;

        for (int i = 0; i < 3; ++i)
        {
            driftPhases[i] += driftIncrements[i];
            if (driftPhases[i] > driftWrap)
                driftPhases[i] -= driftWrap;
        }

        if (mode == MotionMode::manual)
            return Trajectories::insideField ({ controls.manualX, controls.manualY });

        const float G = juce::jlimit (0.0f, 1.0f, push + controls.radius);
        const auto p = trajectoryPoint (G);
        return Trajectories::insideField (Trajectories::withManualOffset (p, controls.manualX, controls.manualY));
    }

    double getPhase() const noexcept { return phase; }
    float getInputEnvelope() const noexcept { return follower.getFastEnvelope(); }

private:
    FieldPosition trajectoryPoint (float G) noexcept
    {
        using namespace Trajectories;

        switch (mode)
        {
            case MotionMode::orbit:       rotor.advance (juce::MathConstants<double>::twoPi * phase); return orbit (rotor.sine(), rotor.cosine(), G);
            case MotionMode::figureEight: rotor.advance (juce::MathConstants<double>::twoPi * phase); return figureEight (rotor.sine(), rotor.cosine(), G);
            case MotionMode::pendulum:    rotor.advance (juce::MathConstants<double>::twoPi * phase); return pendulum (rotor.sine(), G);
            case MotionMode::drift:       return drift (driftPhases[0], driftPhases[1], driftPhases[2], G);
            case MotionMode::step:        { const auto s = nextStepPoint(); return { s.x * G, s.y * G }; }
            case MotionMode::manual:      break;
        }
        return {};
    }

    FieldPosition nextStepPoint() noexcept
    {
        const int i = juce::jlimit (0, 7, static_cast<int> (phase * 8.0));
        if (i != lastStepIndex)
        {
            lastStepIndex = i;
            stepTargetPoint = Trajectories::stepTarget (i, direction);
        }
        stepCurrent.x += (stepTargetPoint.x - stepCurrent.x) * kG;
        stepCurrent.y += (stepTargetPoint.y - stepCurrent.y) * kG;
        return stepCurrent;
    }

    double sampleRate = 48000.0;

    double phase = 0.0;
    double driftPhases[3] { startDriftPhases[0], startDriftPhases[1], startDriftPhases[2] };
    FieldPosition stepTargetPoint { 0.65f, 0.35f }, stepCurrent { 0.65f, 0.35f };
    int lastStepIndex = -1;
    ReactiveFollower follower;

    // Per-block values.
    MotionMode mode = MotionMode::orbit;
    bool reactOn = false;
    float direction = 1.0f;
    double phaseIncrement = 0.0;
    double driftIncrements[3] {};
    float kG = 0.0f;
    SineCosineRotor rotor;
};

} // namespace Tavi
