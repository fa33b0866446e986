#pragma once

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
    // sinTheta and cosTheta are the double-precision trigonometry of theta = 2 pi phase; G is the effective radius.
    inline FieldPosition orbit (double sinTheta, double cosTheta, float G) noexcept
    {
        return { static_cast<float> (sinTheta) * G, static_cast<float> (cosTheta) * G };
    }

    inline FieldPosition figureEight (double sinTheta, double cosTheta, float G) noexcept
    {
        const double sinTwoTheta = 2.0 * sinTheta * cosTheta;
        return { static_cast<float> (sinTheta) * G, static_cast<float> (sinTwoTheta) * 0.76f * G };
    }

    inline FieldPosition pendulum (double sinTheta, float G) noexcept
    {
        const auto arc = static_cast<float> (std::cos (1.45 * sinTheta));
        return { static_cast<float> (sinTheta) * G, (arc * 0.56f + 0.28f) * G };
    }

    // p1, p2, p3 are the free-running drift phases in radians.
    inline FieldPosition drift (double p1, double p2, double p3, float G) noexcept
    {
        const float x = 0.44f * std::cos (static_cast<float> (1.37 * p2)) + 0.56f * std::sin (static_cast<float> (p1));
        const float y = 0.54f * std::cos (static_cast<float> (0.83 * p1)) + 0.46f * std::sin (static_cast<float> (1.61 * p3));
        return { std::clamp (x, -1.0f, 1.0f) * G, std::clamp (y, -1.0f, 1.0f) * G };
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
