#pragma once

#include "engine/FastMath.h"
#include "engine/SourceDelayLines.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace Tavi
{

// Values of the source rendering that depend only on the sample rate.
struct SourceRenderConstants
{
    static constexpr double maxItdSeconds = 0.00068;
    static constexpr double itdRampSeconds = 0.008, distanceRampSeconds = 0.02;
    static constexpr float readOffset = 2.5f;
    static constexpr float shadowTopHz = 18000.0f, distanceTopHz = 18500.0f;

    explicit SourceRenderConstants (double sampleRate = 48000.0) noexcept;

    double sampleRate;
    float maxItdSamples;             // fs * 0.68 ms, narrowed to float
    double minusTwoPiLog2eOverFs;    // k = e^(-2 pi fc / fs) = 2^(fc * this)
    float nearEarCoefficient;        // k at the top shadow frequency (no shadow)
};

// One source on a pair of ear lines: pan, interaural and distance delay, head shadow,
// distance/rear low-pass and level.
class SourceRenderer
{
public:
    struct Ears
    {
        float left, right;
    };

    void prepare (double sampleRate) noexcept
    {
        for (auto* s : { &itdA, &itdB })
            s->reset (sampleRate, SourceRenderConstants::itdRampSeconds);
        for (auto* s : { &distanceA, &distanceB })
            s->reset (sampleRate, SourceRenderConstants::distanceRampSeconds);
    }

    void reset() noexcept { shadowA = shadowB = distA = distB = 0.0f; }

    // Renders lines (lineA, lineB) at (px, py), r = |(px, py)|, with smoothed depth and doppler.
    Ears render (const SourceDelayLines& lines, int lineA, int lineB, float px, float py, float r,
                 float depth, float doppler, const SourceRenderConstants& k) noexcept
    {
        static constexpr double log2ShadowBase = -2.643856189774725;     // log2 0.16
        static constexpr double log2DistanceBase = -2.0588936890535687;  // log2 0.24

        // Constant-power pan.
        const float phi = (px * 0.5f + 0.5f) * juce::MathConstants<float>::halfPi;
        const auto pan = FastMath::quarterSineCosine (phi);
        const float gainL = pan.cosine, gainR = pan.sine;

        // Interaural delay on the far ear, distance delay on both.
        const float itd = k.maxItdSamples * depth;
        itdA.setTargetValue (px > 0.0f ? itd * px : 0.0f);
        itdB.setTargetValue (px < 0.0f ? itd * (-px) : 0.0f);

        const auto dist = static_cast<float> ((static_cast<double> (doppler) * 12.5 * static_cast<double> (r) + 2.0) * 0.001 * k.sampleRate);
        distanceA.setTargetValue (dist);
        distanceB.setTargetValue (dist);

        const float delayA = distanceA.getNextValue();
        const float itdDelayA = itdA.getNextValue();
        const float delayB = distanceB.getNextValue();
        const float itdDelayB = itdB.getNextValue();

        const float ya = lines.read (lineA, itdDelayA + SourceRenderConstants::readOffset + delayA);
        const float yb = lines.read (lineB, itdDelayB + SourceRenderConstants::readOffset + delayB);

        // Head shadow: the far ear's low-pass falls to 2880 Hz at full depth.
        const float kShadowA = px > 0.0f ? shadowCoefficient (px * depth, log2ShadowBase, k) : k.nearEarCoefficient;
        const float kShadowB = px < 0.0f ? shadowCoefficient (-px * depth, log2ShadowBase, k) : k.nearEarCoefficient;
        shadowA += (1.0f - kShadowA) * (ya - shadowA);
        shadowB += (1.0f - kShadowB) * (yb - shadowB);

        // Distance and rear darkening.
        const float behind = juce::jlimit (0.0f, 1.0f, -py);
        const float X = juce::jlimit (0.0f, 1.0f, 0.35f * depth * r + 0.85f * depth * behind);
        const float fc2 = SourceRenderConstants::distanceTopHz * FastMath::powWithLog2Base (log2DistanceBase, X);
        const float k2 = FastMath::exp2 (static_cast<double> (fc2) * k.minusTwoPiLog2eOverFs);
        distA += (1.0f - k2) * (shadowA - distA);
        distB += (1.0f - k2) * (shadowB - distB);

        const float level = 1.0f - 0.18f * depth * r - 0.1f * depth * behind;
        return { gainL * distA * level * 1.18f, gainR * distB * level * 1.18f };
    }

private:
    static float shadowCoefficient (float exponent, double log2Base, const SourceRenderConstants& k) noexcept
    {
        const float fc = SourceRenderConstants::shadowTopHz * FastMath::powWithLog2Base (log2Base, exponent);
        return FastMath::exp2 (static_cast<double> (fc) * k.minusTwoPiLog2eOverFs);
    }

    juce::SmoothedValue<float> itdA, itdB, distanceA, distanceB;
    float shadowA = 0.0f, shadowB = 0.0f, distA = 0.0f, distB = 0.0f;
};

} // namespace Tavi
