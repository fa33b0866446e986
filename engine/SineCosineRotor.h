#pragma once

#include <cmath>

namespace Tavi
{

// sin and cos of an angle that advances by a fixed step every sample, by rotating a unit
// vector in double precision. Every few hundred steps it is re-seeded from the library at
// the caller's exact angle, so the rounding drift stays far below single precision.
class SineCosineRotor
{
public:
    // Starts at `angle`; each advance() adds `stepAngle` (whose sine and cosine are kept
    // while it stays the same from one start to the next).
    void start (double angle, double stepAngle) noexcept
    {
        if (stepAngle != lastStepAngle)
        {
            lastStepAngle = stepAngle;
            stepSine = std::sin (stepAngle);
            stepCosine = std::cos (stepAngle);
        }
        seed (angle);
    }

    // One step on; `exactAngle` is where the caller's own accumulator now stands.
    void advance (double exactAngle) noexcept
    {
        if (--stepsUntilSeed <= 0)
        {
            seed (exactAngle);
            return;
        }

        const double s = sineValue * stepCosine + cosineValue * stepSine;
        cosineValue = cosineValue * stepCosine - sineValue * stepSine;
        sineValue = s;
    }

    double sine() const noexcept { return sineValue; }
    double cosine() const noexcept { return cosineValue; }

private:
    static constexpr int seedInterval = 256;

    void seed (double angle) noexcept
    {
        sineValue = std::sin (angle);
        cosineValue = std::cos (angle);
        stepsUntilSeed = seedInterval;
    }

    double lastStepAngle = 0.0, stepSine = 0.0, stepCosine = 1.0; // sin 0 and cos 0
    double sineValue = 0.0, cosineValue = 1.0;
    int stepsUntilSeed = seedInterval;
};

} // namespace Tavi
