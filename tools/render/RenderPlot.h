#pragma once

#include "engine/EngineReadout.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Tavi::Tools
{

// What the plot shows of one rendered block.
struct PlotPoint
{
    double time = 0.0;      // seconds at the end of the block
    float sourceX = 0.0f, sourceY = 0.0f;
    float mirrorX = 0.0f, mirrorY = 0.0f;
    bool dual = false;
    float peakLeft = 0.0f, peakRight = 0.0f; // absolute peaks of the block's output
};

// Collects the source position and output level of every block of a render.
class RenderTrace
{
public:
    void addBlock (double endTime, const EngineReadout& readout, bool dualMode, const juce::AudioBuffer<float>& output);
    const std::vector<PlotPoint>& getPoints() const noexcept { return points; }

private:
    std::vector<PlotPoint> points;
};

inline constexpr int plotWidth = 1200;
inline constexpr int plotHeight = 640;

// The field from above (unit disc, listener at the centre, front up) with the source path,
// the position over time and the output level over time, with a caption line.
juce::Image drawRenderPlot (const RenderTrace& trace, double totalSeconds, const juce::String& caption);

// Encodes an image as PNG.
juce::MemoryBlock encodePng (const juce::Image& image);

} // namespace Tavi::Tools
