/*
 * Fills the warm-up and timed buffers with stereo noise, at levels that depend on the kind of
 * workload.
 */
#include "bench/BenchWorkload.h"
#include "tools/common/TestSignals.h"

#include <cmath>

namespace Tavi::Bench
{

Workload makeWorkload (Workload::Kind kind, double sampleRate, double timedSeconds)
{
    Workload w;
    w.warmUp.setSize (2, (int) std::llround (warmUpSeconds * sampleRate));
    // At least one sample, so the timed part is not empty however short the time asked for.
    w.timed.setSize (2, juce::jmax (1, (int) std::llround (timedSeconds * sampleRate)));

    const bool denormal = kind == Workload::Kind::denormal;
    Tools::fillNoise (w.warmUp, denormal ? loudLevel : Tools::noiseLevel, 1);
    // The smallest normal float is about 1.18e-38, so a 1e-37 peak times a gain of 0.1 is already
    // subnormal.
    Tools::fillNoise (w.timed, denormal ? denormalTailLevel : Tools::noiseLevel, 2);
    return w;
}

juce::String describe (Workload::Kind kind)
{
    return kind == Workload::Kind::denormal ? "denormal" : "noise";
}

} // namespace Tavi::Bench
