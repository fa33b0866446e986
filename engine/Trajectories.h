#pragma once

#include "engine/FastMath.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>

namespace Tavi
{

// A point in the field: x from -1 (left) to +1 (right), y from -1 (behind) to +1 (in front).
struct FieldPosition
{
    float x = 0.0f, y = 0.0f;
};

enum class MotionMode
{
    orbit = 0,
    figureEight,
    pendulum,
    drift,
    step,
    manual
};

// The number of motion modes: wherever the modes are listed, they are this many.
constexpr int numMotionModes = static_cast<int> (MotionMode::manual) + 1;

namespace Trajectories
{
    // The paths at radius 1 (the caller scales them by the effective radius). sinTheta and
    // cosTheta are the double-precision trigonometry of theta = 2 pi phase.
    inline FieldPosition orbit (double sinTheta, double cosTheta) noexcept
    {
        return { static_cast<float> (sinTheta), static_cast<float> (cosTheta) };
    }

    inline FieldPosition figureEight (double sinTheta, double cosTheta) noexcept
    {
        const double sinTwoTheta = 2.0 * sinTheta * cosTheta;
        return { static_cast<float> (sinTheta), static_cast<float> (sinTwoTheta) * 0.76f };
    }

    inline constexpr double pendulumSwing = 1.45;
    inline constexpr float pendulumArcDepth = 0.56f, pendulumArcOffset = 0.28f;

    inline FieldPosition pendulum (double sinTheta) noexcept
    {
        const auto arc = static_cast<float> (FastMath::cosineNearZero (pendulumSwing * sinTheta));
        return { static_cast<float> (sinTheta), arc * pendulumArcDepth + pendulumArcOffset };
    }

    // DRIFT's four angles from the free-running drift phases p1, p2, p3 in radians:
    // (1.37 p2, p1, 0.83 p1, 1.61 p3). The path takes the cosine of the first and third and
    // the sine of the second and fourth, each of the angle rounded to float.
    inline constexpr double driftAngleScales[4] { 1.37, 1.0, 0.83, 1.61 };

    // The weights of the four values in x (the first two) and y.
    inline constexpr float driftWeights[4] { 0.44f, 0.56f, 0.54f, 0.46f };

    // The path from those four values.
    inline FieldPosition drift (const double* trig) noexcept
    {
        const float x = driftWeights[0] * static_cast<float> (trig[0]) + driftWeights[1] * static_cast<float> (trig[1]);
        const float y = driftWeights[2] * static_cast<float> (trig[2]) + driftWeights[3] * static_cast<float> (trig[3]);
        return { std::clamp (x, -1.0f, 1.0f), std::clamp (y, -1.0f, 1.0f) };
    }

    // The eight STEP points: angle in radians (clockwise from the front) and distance.
    struct StepPoint
    {
        float angle, distance;
    };

    inline constexpr std::array<StepPoint, 8> stepPoints { {
        { 0.45f, 0.95f }, { -1.15f, 0.78f }, { 1.85f, 0.92f }, { -0.35f, 0.62f },
        { 2.75f, 0.88f }, { -2.05f, 0.96f }, { 0.95f, 0.72f }, { -2.85f, 0.84f } } };

    // Where STEP point i lies; direction -1 mirrors it left/right.
    inline FieldPosition stepTarget (int i, float direction) noexcept
    {
        const auto& point = stepPoints[static_cast<std::size_t> (i)];
        const float angle = direction * point.angle;
        return { std::sin (angle) * point.distance, std::cos (angle) * point.distance };
    }

    // The manual position, scaled down, as an offset of the moving modes (zero at (0, 0.65)).
    inline FieldPosition withManualOffset (FieldPosition p, float manualX, float manualY) noexcept
    {
        return { p.x + 0.45f * manualX, p.y + 0.35f * (manualY - 0.65f) };
    }

    // Pulls a point outside the unit disc back onto its edge.
    inline FieldPosition insideField (FieldPosition p) noexcept
    {
        const float r = std::sqrt (p.x * p.x + p.y * p.y);
        if (r > 1.0f)
            return { p.x / r, p.y / r };
        return p;
    }
} // namespace Trajectories

} // namespace Tavi
