#include "engine/SourceGeometry.h"

namespace Tavi
{

SourceRenderConstants::SourceRenderConstants (double fs) noexcept
    : sampleRate (fs),
      maxItdSamples (static_cast<float> (fs * maxItdSeconds)),
      shadowScale (-juce::MathConstants<double>::twoPi * shadowTopHz * 1.4426950408889634 / fs),
      distanceScale (-juce::MathConstants<double>::twoPi * distanceTopHz * 1.4426950408889634 / fs),
      nearEarCoefficient (FastMath::expOfScaledPow (shadowScale, log2ShadowBase, 0.0f))
{
}

} // namespace Tavi
