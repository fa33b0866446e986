#pragma once

#include "engine/ControlSmoothers.h"
#include "engine/DriftSines.h"
#include "engine/EngineSettings.h"
#include "engine/ReactiveFollower.h"
#include "engine/SineCosineRotor.h"
#include "engine/Trajectories.h"
#include "engine/Transport.h"

namespace Tavi
{

// Decides where the source is at every sample: rate and phase (free or locked to the host),
// the six trajectories, the manual offset and the audio-reactive push of the radius.
//
// Where the path itself jumps (a new mode, a reversed direction, a host position that does
// not continue the running phase), the rendered position glides from where the source was
// onto the new path over 20 ms and then follows it exactly. After `reset` the first block
// starts on its path.
class MotionGenerator
{
public:
    static constexpr double startDriftPhases[3] { 0.37, 1.91, 4.13 };
    static constexpr double driftWrap = 628.3;
    static constexpr double stepGlideSeconds = 0.016;
    static constexpr double jumpGlideSeconds = 0.02;
    static constexpr double largestSnap = 0.001; // cycles a host re-lock may move the phase without a glide

    void setSampleRate (double newSampleRate) noexcept;
    void reset() noexcept;

    // Block set-up: rate, direction, host lock, coefficients and mode for the numSamples coming samples.
    void beginBlock (const EngineSettings& settings, const Transport& transport, int numSamples) noexcept;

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
        glideOntoPath (x, y, numSamples);
    }

    float getInputEnvelope() const noexcept { return follower.getFastEnvelope(); }

private:
    template <MotionMode m>
    void fillMode (const float* inL, const float* inR, const ControlBlock& controls, int numSamples, float* x, float* y) noexcept
    {
        if (follower.isReacting (reactOn))
            runRecursions<m, true> (inL, inR, numSamples, x, y);
        else
            runRecursions<m, false> (inL, inR, numSamples, x, y);

        if constexpr (m == MotionMode::pendulum)
            pendulumPoints (pendulumSines, numSamples, x, y);

        if constexpr (m == MotionMode::drift)
        {
            driftSines (driftAngles, driftValues, 4 * numSamples);
            driftPoints (driftValues, numSamples, x, y);
        }
        intoField<m == MotionMode::manual> (push, controls, numSamples, x, y);
    }

    // The serial recursions of a run, sample by sample in one loop so that the processor
    // overlaps their chains: the input followers (with the reaction, or only the envelopes
    // while it is off and settled), the phase with the path's rotor, and DRIFT's three phases
    // side by side (in every mode; in DRIFT their angles, Trajectories::driftAngleScales, are
    // kept for the sines).
    template <MotionMode m, bool reacting>
    void runRecursions (const float* inL, const float* inR, int numSamples, float* x, float* y) noexcept
    {
        using Lanes::Double2;
        auto p01 = Double2::of (driftPhases[0], driftPhases[1]), p2 = Double2::of (driftPhases[2], 0.0);
        const auto step01 = Double2::of (driftIncrements[0], driftIncrements[1]), step2 = Double2::of (driftIncrements[2], 0.0);
        const auto wrap = Double2::fill (driftWrap), zero = Double2::fill (0.0); // p - 0 is p
        constexpr auto scales = Trajectories::driftAngleScales;
        const auto scales01 = Double2::of (scales[0], scales[1]), scales23 = Double2::of (scales[2], scales[3]);

        // The running state in locals: the stores into the arrays could alias the members,
        // which would put every chain through memory.
        auto f = follower;
        auto r = rotor;
        auto step = stepCurrent;
        double ph = phase;
        const double increment = phaseIncrement;

        for (int n = 0; n < numSamples; ++n)
        {
            push[n] = reacting ? f.process (inL[n], inR[n], reactOn) : f.followEnvelopes (inL[n], inR[n]);

            // The wraps (once in many minutes) off the phases' chains.
            p01 = p01 + step01;
            if (Double2::anyGreater (p01, wrap)) [[unlikely]]
                p01 = p01 - Double2::whereGreater (p01, wrap, wrap, zero);
            p2 = p2 + step2;
            if (Double2::anyGreater (p2, wrap)) [[unlikely]]
                p2 = p2 - Double2::whereGreater (p2, wrap, wrap, zero);
            if constexpr (m == MotionMode::drift)
            {
                (Double2::swapped (p01) * scales01).store (driftAngles + 4 * n);
                (Double2::firstOfEach (p01, p2) * scales23).store (driftAngles + 4 * n + 2);
            }

            ph += increment;
            while (ph >= 1.0) ph -= 1.0;
            while (ph < 0.0) ph += 1.0;

            if constexpr (m == MotionMode::pendulum)
            {
                r.advance (juce::MathConstants<double>::twoPi * ph);
                pendulumSines[n] = r.sine();
            }
            else if constexpr (m != MotionMode::drift && m != MotionMode::manual)
            {
                const auto p = trajectoryPoint<m> (r, step, ph);
                x[n] = p.x;
                y[n] = p.y;
            }
        }
        follower = f;
        rotor = r;
        stepCurrent = step;
        phase = ph;
        driftPhases[0] = p01.first();
        driftPhases[1] = p01.second();
        driftPhases[2] = p2.first();
    }

    // Trajectories::pendulum of each sample's sine, two samples at a time (the arcs'
    // polynomials side by side instead of one after another).
    static void pendulumPoints (const double* sines, int numSamples, float* x, float* y) noexcept
    {
        using Lanes::Double2;
        using Lanes::Float4;
        const auto swing = Double2::fill (Trajectories::pendulumSwing);
        const auto depth = Float4::fill (Trajectories::pendulumArcDepth), offset = Float4::fill (Trajectories::pendulumArcOffset);
        int n = 0;
        for (; n + 4 <= numSamples; n += 4)
        {
            const auto s01 = Double2::load (sines + n), s23 = Double2::load (sines + n + 2);
            Double2::toFloats (s01, s23).store (x + n);
            const auto arc = Double2::toFloats (FastMath::cosineNearZero (swing * s01), FastMath::cosineNearZero (swing * s23));
            (arc * depth + offset).store (y + n);
        }
        for (; n < numSamples; ++n)
        {
            const auto p = Trajectories::pendulum (sines[n]);
            x[n] = p.x;
            y[n] = p.y;
        }
    }

    // Trajectories::drift of each sample's four values, four samples at a time.
    static void driftPoints (const double* values, int numSamples, float* x, float* y) noexcept
    {
        using Lanes::Double2;
        using Lanes::Float4;
        const auto weights = Float4::load (Trajectories::driftWeights);
        const auto lowest = Float4::fill (-1.0f), highest = Float4::fill (1.0f);
        const auto point = [&] (int n) { return Double2::toFloats (Double2::load (values + 4 * n), Double2::load (values + 4 * n + 2)) * weights; };
        int n = 0;
        for (; n + 4 <= numSamples; n += 4)
        {
            auto a = point (n), b = point (n + 1), c = point (n + 2), d = point (n + 3);
            Float4::transpose (a, b, c, d);
            min (max (a + b, lowest), highest).store (x + n);
            min (max (c + d, lowest), highest).store (y + n);
        }
        for (; n < numSamples; ++n)
        {
            const auto p = Trajectories::drift (values + 4 * n);
            x[n] = p.x;
            y[n] = p.y;
        }
    }

    // The moving modes' points scaled by the effective radius (the radius and the push) and
    // offset by the manual position, or the manual position itself; then pulled into the
    // field. Four samples at a time (the arrays hold whole groups of four).
    template <bool manual>
    static void intoField (const float* push, const ControlBlock& controls, int numSamples, float* x, float* y) noexcept
    {
        using Lanes::Float4;
        static_assert (ControlBlock::capacity % 4 == 0);
        const auto zero = Float4::fill (0.0f), one = Float4::fill (1.0f);
        for (int n = 0; n < numSamples; n += 4)
        {
            const auto manualX = Float4::load (controls.manualX + n), manualY = Float4::load (controls.manualY + n);
            Float4 px = manualX, py = manualY;
            if constexpr (! manual)
            {
                const auto G = min (max (Float4::load (push + n) + Float4::load (controls.radius + n), zero), one);
                px = Float4::load (x + n) * G + Float4::fill (0.45f) * manualX;
                py = Float4::load (y + n) * G + Float4::fill (0.35f) * (manualY - Float4::fill (0.65f));
            }
            const auto r = sqrt (px * px + py * py);
            Float4::whereGreater (r, one, px / r, px).store (x + n);
            Float4::whereGreater (r, one, py / r, py).store (y + n);
        }
    }

    // The point of the path at phase ph, at radius 1: the rotor turned on, or STEP's glide
    // from `current` one sample on.
    template <MotionMode m>
    FieldPosition trajectoryPoint (SineCosineRotor& r, FieldPosition& current, double ph) noexcept
    {
        using namespace Trajectories;
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        if constexpr (m == MotionMode::orbit || m == MotionMode::figureEight)
            r.advance (twoPi * ph);

        if constexpr (m == MotionMode::orbit)
            return orbit (r.sine(), r.cosine());
        else if constexpr (m == MotionMode::figureEight)
            return figureEight (r.sine(), r.cosine());
        else
            return nextStepPoint (current, ph);
    }

    // From where the source was to the path: the offset between them, fading out smoothly.
    void glideOntoPath (float* x, float* y, int numSamples) noexcept
    {
        if (jumped && onPath)
        {
            glideOffset = { lastPosition.x - x[0], lastPosition.y - y[0] };
            glideStep = 0;
        }
        jumped = false;

        for (int n = 0; n < numSamples && glideStep < glideLength; ++n)
        {
            const float t = static_cast<float> (++glideStep) / static_cast<float> (glideLength);
            const float remaining = 1.0f - t * t * (3.0f - 2.0f * t);
            const auto p = Trajectories::insideField ({ x[n] + glideOffset.x * remaining, y[n] + glideOffset.y * remaining });
            x[n] = p.x;
            y[n] = p.y;
        }

        lastPosition = { x[numSamples - 1], y[numSamples - 1] };
        onPath = true;
    }

    FieldPosition nextStepPoint (FieldPosition& current, double ph) noexcept
    {
        const int i = juce::jlimit (0, 7, static_cast<int> (ph * 8.0));
        if (i != lastStepIndex)
        {
            lastStepIndex = i;
            stepTargetPoint = Trajectories::stepTarget (i, direction);
        }
        current.x += (stepTargetPoint.x - current.x) * kG;
        current.y += (stepTargetPoint.y - current.y) * kG;
        return current;
    }

    double sampleRate = 48000.0;

    double phase = 0.0;
    double driftPhases[3] { startDriftPhases[0], startDriftPhases[1], startDriftPhases[2] };
    FieldPosition stepTargetPoint { 0.65f, 0.35f }, stepCurrent { 0.65f, 0.35f };
    int lastStepIndex = -1;
    ReactiveFollower follower;

    // Continuity across jumps of the path.
    bool onPath = false, jumped = false;
    FieldPosition lastPosition, glideOffset;
    int glideStep = 0, glideLength = 1;
    double expectedDrift = 0.0; // how far a host position may stray from the running phase

    // Per-block values.
    MotionMode mode = MotionMode::orbit;
    bool reactOn = false;
    float direction = 1.0f;
    double phaseIncrement = 0.0;
    double driftIncrements[3] {};
    double incrementsRate = -1.0; // the rate and direction the increments were worked out for
    float incrementsDirection = 0.0f;
    float kG = 0.0f;
    SineCosineRotor rotor;

    DriftSines::Kernel driftSines = DriftSines::widest();
    alignas (32) double driftAngles[4 * ControlBlock::capacity] {}, driftValues[4 * ControlBlock::capacity] {};
    alignas (16) double pendulumSines[ControlBlock::capacity] {};
    alignas (16) float push[ControlBlock::capacity] {};
};

} // namespace Tavi
