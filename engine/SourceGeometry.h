#pragma once

#include "engine/FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Tavi
{

// Values of the source rendering that depend only on the sample rate.
struct SourceRenderConstants
{
    static constexpr double maxItdSeconds = 0.00068;
    static constexpr double itdRampSeconds = 0.008, distanceRampSeconds = 0.02;
    static constexpr float readOffset = 2.5f;
    static constexpr float shadowTopHz = 18000.0f, distanceTopHz = 18500.0f;
    static constexpr double log2ShadowBase = -2.643856189774725;    // log2 0.16
    static constexpr double log2DistanceBase = -2.0588936890535687; // log2 0.24

    explicit SourceRenderConstants (double sampleRate = 48000.0) noexcept;

    double sampleRate;
    float maxItdSamples;               // fs * 0.68 ms, narrowed to float
    double shadowScale, distanceScale; // -2 pi fTop log2(e) / fs: k = e^(-2 pi fc / fs) = 2^(scale fc / fTop)
    float nearEarCoefficient;          // k at the top shadow frequency (no shadow)
};

// The low-pass poles that follow the position: the far ear's head shadow and a source's
// distance/rear darkening, both e^(-2 pi fc / fs) with fc falling exponentially.
struct PositionPoles
{
    // exponent (0 ... 1) of the far ear's shadow (0.16^e) and of the distance filter (0.24^X).
    static Lanes::Double2 shadowAndDistance (float farness, float X, const SourceRenderConstants& k) noexcept
    {
        using Lanes::Double2;
        return FastMath::expOfScaledPow (Double2::of (k.shadowScale, k.distanceScale),
                                         Double2::of (SourceRenderConstants::log2ShadowBase, SourceRenderConstants::log2DistanceBase),
                                         Double2::of (farness, X));
    }

    static float distance (float X, const SourceRenderConstants& k) noexcept
    {
        return FastMath::expOfScaledPow (k.distanceScale, SourceRenderConstants::log2DistanceBase, X);
    }
};

// What a position gives the two ears of a source: pan, interaural delay, head shadow and
// distance delay.
struct EarGeometry
{
    float gainL, gainR;       // constant-power pan
    float itdL, itdR;         // interaural delay targets in samples (the far ear is delayed)
    float shadowL, shadowR;   // head-shadow poles (the far ear is darker)
    float distance;           // distance delay target in samples, both ears

    // For a source at x = px with distance r; farShadow is the pole for |px| depth.
    static EarGeometry at (float px, float r, float depth, float doppler, float farShadow, const SourceRenderConstants& k) noexcept
    {
        EarGeometry g;
        const float phi = (px * 0.5f + 0.5f) * juce::MathConstants<float>::halfPi;
        const auto pan = FastMath::quarterSineCosine (phi);
        g.gainL = pan.cosine;
        g.gainR = pan.sine;

        const float itd = k.maxItdSamples * depth;
        g.itdL = px > 0.0f ? itd * px : 0.0f;
        g.itdR = px < 0.0f ? itd * (-px) : 0.0f;

        // The far ear's low-pass falls to 2880 Hz at full depth; the near ear stays at 18 kHz.
        g.shadowL = px > 0.0f ? farShadow : k.nearEarCoefficient;
        g.shadowR = px < 0.0f ? farShadow : k.nearEarCoefficient;

        g.distance = static_cast<float> ((static_cast<double> (doppler) * 12.5 * static_cast<double> (r) + 2.0) * 0.001 * k.sampleRate);
        return g;
    }

    // The same for the opposite point (-px, -py): the ears change places (cos and sin of
    // the pan angle swap, pi/2 - phi).
    EarGeometry mirrored() const noexcept
    {
        return { gainR, gainL, itdR, itdL, shadowR, shadowL, distance };
    }
};

// What y and r give a whole source: the exponent of its distance/rear low-pass and its level.
struct SourceColour
{
    float X, level;

    static SourceColour at (float py, float r, float depth) noexcept
    {
        const float behind = juce::jlimit (0.0f, 1.0f, -py);
        return { juce::jlimit (0.0f, 1.0f, 0.35f * depth * r + 0.85f * depth * behind),
                 1.0f - 0.18f * depth * r - 0.1f * depth * behind };
    }
};

} // namespace Tavi
