/*
 * Derives the per-rate constants that SourceRenderer::render reads for its interaural delay and
 * low-pass poles.
 */
#include "engine/SourceRenderer.h"

namespace Tavi
{

// nearEarCoefficient reads minusTwoPiLog2eOverFs, so that must stay declared first.
SourceRenderConstants::SourceRenderConstants (double fs) noexcept
    : sampleRate (fs),
      maxItdSamples (static_cast<float> (fs * maxItdSeconds)),
      minusTwoPiLog2eOverFs (-juce::MathConstants<double>::twoPi * 1.4426950408889634 / fs),
      nearEarCoefficient (FastMath::exp2 (static_cast<double> (shadowTopHz) * minusTwoPiLog2eOverFs))
{
}

} // namespace Tavi
