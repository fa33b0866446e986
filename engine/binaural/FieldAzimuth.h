#pragma once

#include <cmath>

namespace Tavi
{

// The direction of a field position (x to the right, y to the front) in degrees clockwise
// from the front, in [0, 360): atan2(x, y) from a near-minimax polynomial for the arctangent
// on [0, 1] (error below 1e-5 radians, about 0.0006 degrees). The centre counts as the front.
inline float fieldAzimuth (float x, float y) noexcept
{
    constexpr float halfPi = 1.57079632679f, pi = 3.14159265359f, degreesPerRadian = 57.2957795131f;
    if (! std::isfinite (x) || ! std::isfinite (y))
        return 0.0f;
    const float ax = std::abs (x), ay = std::abs (y);
    const float larger = ax > ay ? ax : ay, smaller = ax > ay ? ay : ax;
    if (! (larger > 0.0f))
        return 0.0f;

    const float a = smaller / larger, s = a * a;
    float r = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    if (ax > ay)
        r = halfPi - r;
    if (y < 0.0f)
        r = pi - r;
    if (x < 0.0f)
        r = 2.0f * pi - r;

    const float degrees = r * degreesPerRadian;
    return degrees >= 360.0f ? 0.0f : degrees;
}

} // namespace Tavi
