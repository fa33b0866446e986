/*
 * Derives the rate-dependent factors of the ear delays and low-pass poles once, with float copies
 * for the eight-lane kernel.
 */
#include "engine/SourceGeometry.h"

namespace Tavi
{

// Members initialise in declaration order: shadowScale must precede nearEarCoefficient, and both
// precede eightLaneConstants, which copies them. Exponent 0 leaves the cutoff at 18 kHz, a pole of
// about 0.095 at 48 kHz.
SourceRenderConstants::SourceRenderConstants (double fs) noexcept
    : sampleRate (fs),
      maxItdSamples (static_cast<float> (fs * maxItdSeconds)),
      shadowScale (-juce::MathConstants<double>::twoPi * shadowTopHz * 1.4426950408889634 / fs),
      distanceScale (-juce::MathConstants<double>::twoPi * distanceTopHz * 1.4426950408889634 / fs),
      nearEarCoefficient (FastMath::expOfScaledPow (shadowScale, log2ShadowBase, 0.0f)),
      eightLaneConstants { fs, maxItdSamples, nearEarCoefficient, static_cast<float> (shadowScale), static_cast<float> (log2ShadowBase),
                           static_cast<float> (distanceScale), static_cast<float> (log2DistanceBase), {} },
      eightLanes (PlacementKernel::hasEightLanes())
{
    // Replaces the zeros left by the empty braces above.
    for (int i = 0; i < 6; ++i)
        for (int w = 0; w < 2; ++w)
            eightLaneConstants.panCoefficients[i][w] = static_cast<float> (FastMath::Detail::quarterCircleCoefficients[i][w]);
}

} // namespace Tavi
