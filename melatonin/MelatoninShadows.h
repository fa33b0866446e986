#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

// Soft drop and inner shadows of a path. Each shadow is a list of layers drawn in order;
// the blurred masks are cached process-wide, so redrawing an unchanged shape blurs nothing.
namespace melatonin
{

// One shadow layer: colour, blur radius, offset and spread, in logical pixels.
struct ShadowParameters
{
    juce::Colour colour {};
    int radius = 1;
    juce::Point<int> offset {};
    int spread = 0;
};

class DropShadow
{
public:
    DropShadow() = default;
    DropShadow (juce::Colour colour, int radius, juce::Point<int> offset = {}, int spread = 0);
    DropShadow (std::initializer_list<ShadowParameters> layers);

    // Draws the shadow of the path (outside and under it); the caller fills the path after.
    void render (juce::Graphics& g, const juce::Path& path) const;

    const std::vector<ShadowParameters>& getLayers() const noexcept { return layers; }

private:
    std::vector<ShadowParameters> layers;
};

class InnerShadow
{
public:
    InnerShadow() = default;
    InnerShadow (juce::Colour colour, int radius, juce::Point<int> offset = {}, int spread = 0);
    InnerShadow (std::initializer_list<ShadowParameters> layers);

    // Draws the shadow inside the path, clipped to it.
    void render (juce::Graphics& g, const juce::Path& path) const;

    const std::vector<ShadowParameters>& getLayers() const noexcept { return layers; }

private:
    std::vector<ShadowParameters> layers;
};

// The process-wide cache of blurred masks.
namespace cache
{
    int blurCount() noexcept;   // masks blurred since start (cache misses)
    std::size_t size();         // masks currently held
    void clear();
} // namespace cache

} // namespace melatonin
