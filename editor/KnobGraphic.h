#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace Tavi::Theme
{

// A knob's value sweep: 270 degrees from -135 to +135 (clockwise from 12 o'clock).
inline constexpr float knobStartAngle = -2.3561945f;
inline constexpr float knobSweep = 4.712389f;

inline float knobAngle (float proportion) noexcept { return proportion * knobSweep + knobStartAngle; }

// The point at an angle (clockwise from 12 o'clock) and radius about a centre.
inline juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// One scale tick around a knob of size m (the smaller side of its area).
struct KnobTick
{
    float angle = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    bool major = false;
    bool lit = false;
};

// The scale of a knob of size m at the given proportion: 21 ticks from 56 pixels up,
// else 17.
std::vector<KnobTick> knobTicks (float size, float proportion);

// The rotary knob graphic: ticks, markers, the cached body and the pointer.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> r, float proportion, bool hover, bool pressed, float alpha);

// The knob body (shadow, rings, cap and well) at diameter d (clamped 24..140) and pixel
// scale s (clamped 2..4), rendered once per key into a never-trimmed process-wide cache.
const juce::Image& knobBodyImage (int diameter, bool highlighted, int scale);

// The body image resampled once to a display's pixel scale (any, not only 2..4), so that
// drawing it is a copy; cached like the body images.
const juce::Image& knobBodyForDisplay (int diameter, bool highlighted, float physicalScale);

// The cache key of a body image after clamping.
int knobBodyKey (int diameter, bool highlighted, int scale) noexcept;

} // namespace Tavi::Theme
