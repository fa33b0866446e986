#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/EngineSettings.h"
#include "engine/ReactiveFollower.h"
#include "engine/SineCosineRotor.h"
#include "engine/Trajectories.h"
#include "engine/Transport.h"

namespace Tavi
{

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
    void beginBlock (const EngineSettings& settings, const Transport& transport) noexcept;

    // Positions of the next numSamples samples into x and y: runs the followers on the input
    // and advances the phases, one sample at a time.
    void fill (const float* inL, const float* inR, const ControlBlock& controls, int numSamples, float* x, float* y) noexcept
    {
        switch (mode)
        {
            case MotionMode::orbit:       fillMode<MotionMode::orbit> (inL, inR, controls, numSamples, x, y); break;
            case MotionMode::figureEight: fillMode<MotionMode::figureEight> (inL, inR, controls, numSamples, x, y); break;
            case MotionMode::pendulum:    fillMode<MotionMode::pendulum> (inL, inR, controls, numSamples, x, y); break;
            case MotionMode::drift:       fillMode<MotionMode::drift> (inL, inR, controls, numSamples, x, y); break;
            case MotionMode::step:        fillMode<MotionMode::step> (inL, inR, controls, numSamples, x, y); break;
            case MotionMode::manual:      fillMode<MotionMode::manual> (inL, inR, controls, numSamples, x, y); break;
        }
    }

    float getInputEnvelope() const noexcept { return follower.getFastEnvelope(); }

private:
    template <MotionMode m>
    void fillMode (const float* inL, const float* inR, const ControlBlock& controls, int numSamples, float* x, float* y) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const float push = follower.process (inL[n], inR[n], reactOn);

            phase += phaseIncrement;
            while (phase >= 1.0) phase -= 1.0;
            while (phase < 0.0) phase += 1.0;

            for (int i = 0; i < 3; ++i)
            {
                driftPhases[i] += driftIncrements[i];
                if (driftPhases[i] > driftWrap)
                    driftPhases[i] -= driftWrap;
            }

            FieldPosition p;
            if constexpr (m == MotionMode::manual)
            {
                p = Trajectories::insideField ({ controls.manualX[n], controls.manualY[n] });
            }
            else
            {
                const float G = juce::jlimit (0.0f, 1.0f, push + controls.radius[n]);
                p = Trajectories::insideField (Trajectories::withManualOffset (trajectoryPoint<m> (G), controls.manualX[n], controls.manualY[n]));
            }
            x[n] = p.x;
            y[n] = p.y;
        }
    }

    template <MotionMode m>
    FieldPosition trajectoryPoint (float G) noexcept
    {
        using namespace Trajectories;
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        if constexpr (m == MotionMode::orbit || m == MotionMode::figureEight || m == MotionMode::pendulum)
            rotor.advance (twoPi * phase);

        if constexpr (m == MotionMode::orbit)
            return orbit (rotor.sine(), rotor.cosine(), G);
        else if constexpr (m == MotionMode::figureEight)
            return figureEight (rotor.sine(), rotor.cosine(), G);
        else if constexpr (m == MotionMode::pendulum)
            return pendulum (rotor.sine(), G);
        else if constexpr (m == MotionMode::drift)
            return drift (driftPhases[0], driftPhases[1], driftPhases[2], G);
        else
        {
            const auto s = nextStepPoint();
            return { s.x * G, s.y * G };
        }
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
