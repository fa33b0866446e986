#include "engine/MotionGenerator.h"

#include "engine/SyncRateTable.h"

namespace Tavi
{

void MotionGenerator::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    incrementsRate = -1.0; // the increments are worked out again at the next block
    follower.setSampleRate (sampleRate);
    kG = onePoleCoefficient (sampleRate, stepGlideSeconds);
    glideLength = std::max (1, static_cast<int> (std::lround (sampleRate * jumpGlideSeconds)));
}

void MotionGenerator::reset() noexcept
{
    phase = 0.0;
    for (int i = 0; i < 3; ++i)
        driftPhases[i] = startDriftPhases[i];
    stepTargetPoint = stepCurrent = { 0.65f, 0.35f };
    lastStepIndex = -1;
    follower.reset();
    onPath = jumped = false;
    glideStep = glideLength;
}

void MotionGenerator::beginBlock (const EngineSettings& settings, const Transport& transport, int numSamples) noexcept
{
    const double cycles = cyclesPerQuarter (juce::jlimit (0, 8, settings.syncRate));
    const double rate = settings.sync ? cycles * transport.bpm() / 60.0
                                      : static_cast<double> (juce::jlimit (0.05f, 12.0f, settings.freeHz));

    const float newDirection = settings.reverseDir ? -1.0f : 1.0f;
    const auto newMode = static_cast<MotionMode> (juce::jlimit (0, numMotionModes - 1, settings.mode));
    jumped = newDirection != direction || newMode != mode;
    direction = newDirection;
    mode = newMode;

    if (settings.sync && transport.isPlaying && transport.ppqPosition >= 0.0 && std::isfinite (transport.ppqPosition))
    {
        double locked = std::fmod (cycles * transport.ppqPosition, 1.0);
        if (locked < 0.0)
            locked += 1.0;
        const double hostPhase = settings.reverseDir ? 1.0 - locked : locked;

        // A steady host continues the running phase; anything further is a jump to glide over.
        double stray = hostPhase - phase;
        stray -= std::floor (stray + 0.5);
        jumped = jumped || std::abs (stray) > expectedDrift;
        phase = hostPhase;
    }

    if (rate != incrementsRate || direction != incrementsDirection) // the divisions only when the speed changes
    {
        incrementsRate = rate;
        incrementsDirection = direction;
        phaseIncrement = rate / sampleRate * static_cast<double> (direction);
        const double driftSpeed = std::max (rate, 0.15);
        driftIncrements[0] = 0.71 * driftSpeed / sampleRate;
        driftIncrements[1] = 1.13 * driftSpeed / sampleRate;
        driftIncrements[2] = 0.43 * driftSpeed / sampleRate;
    }
    // The next block's host position may differ from the running phase by up to one block's
    // step and a half (a host that holds its position for a block) before it counts as a jump.
    expectedDrift = std::min (1.5 * std::abs (phaseIncrement) * numSamples, largestSnap);

    reactOn = settings.reactOn;

    // Only the round paths turn the rotor; each of their blocks starts it afresh.
    if (mode == MotionMode::orbit || mode == MotionMode::figureEight || mode == MotionMode::pendulum)
    {
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;
        rotor.start (twoPi * phase, twoPi * phaseIncrement);
    }
}

} // namespace Tavi
