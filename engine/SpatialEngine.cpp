#include "engine/SpatialEngine.h"

namespace Tavi
{

void SpatialEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 8000.0 ? newSampleRate : 48000.0;
    reset();
}

void SpatialEngine::reset() {}

// Placeholder until the renderer lands: audio passes through unchanged.
void SpatialEngine::process (juce::AudioBuffer<float>&, const EngineSettings&, double, bool, double, EngineReadout&) noexcept {}

} // namespace Tavi
