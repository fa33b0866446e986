#pragma once

#include "engine/FastMath.h"
#include "engine/PlacementKernel.h"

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

    // The same for the eight-lane placement, and whether it runs (the processor has AVX2).
    PlacementKernel::Constants eightLaneConstants;
    bool eightLanes;
};

// The low-pass poles that follow the position: the far ear's head shadow and a source's
// distance/rear darkening, both e^(-2 pi fc / fs) with fc falling exponentially.
struct PositionPoles
{
    // The poles of four samples from their exponents (0 ... 1), in single precision: the far
    // ear's shadow (18 kHz * 0.16^e) and the distance filter (18.5 kHz * 0.24^X).
    static Lanes::Float4 shadow (Lanes::Float4 farness, const SourceRenderConstants& k) noexcept
    {
        return poles (k.shadowScale, SourceRenderConstants::log2ShadowBase, farness);
    }

    static Lanes::Float4 distance (Lanes::Float4 X, const SourceRenderConstants& k) noexcept
    {
        return poles (k.distanceScale, SourceRenderConstants::log2DistanceBase, X);
    }

private:
    static Lanes::Float4 poles (double scale, double log2Base, Lanes::Float4 x) noexcept
    {
        return FastMath::expOfScaledPow (static_cast<float> (scale), static_cast<float> (log2Base), x);
    }
};

// What the positions of four samples (one per lane) give the two ears of a source: pan,
// interaural delay, head shadow and distance delay.
struct EarGeometry
{
    using Float4 = Lanes::Float4;

    Float4 gainL, gainR;       // constant-power pan
    Float4 itdL, itdR;         // interaural delay targets in samples (the far ear is delayed)
    Float4 shadowL, shadowR;   // head-shadow poles (the far ear is darker)
    Float4 distance;           // distance delay target in samples, both ears

    // For a source at x = px with distance r.
    static EarGeometry at (Float4 px, Float4 r, Float4 depth, Float4 doppler, const SourceRenderConstants& k) noexcept
    {
        using Lanes::Double2;
        EarGeometry g;
        const auto phi = (px * Float4::fill (0.5f) + Float4::fill (0.5f)) * Float4::fill (juce::MathConstants<float>::halfPi);
        const auto pan = FastMath::quarterSineCosineSingle (phi);
        g.gainL = pan.cosine;
        g.gainR = pan.sine;

        const auto zero = Float4::fill (0.0f);
        const auto itd = Float4::fill (k.maxItdSamples) * depth;
        g.itdL = Float4::whereGreater (px, zero, itd * px, zero);
        g.itdR = Float4::whereLess (px, zero, itd * (-px), zero);

        // The far ear's low-pass falls to 2880 Hz at full depth; the near ear stays at 18 kHz.
        const auto farShadow = PositionPoles::shadow (abs (px) * depth, k);
        const auto nearShadow = Float4::fill (k.nearEarCoefficient);
        g.shadowL = Float4::whereGreater (px, zero, farShadow, nearShadow);
        g.shadowR = Float4::whereLess (px, zero, farShadow, nearShadow);

        const auto delay = [&k] (Double2 rho, Double2 radius) {
            return (rho * Double2::fill (12.5) * radius + Double2::fill (2.0)) * Double2::fill (0.001) * Double2::fill (k.sampleRate);
        };
        g.distance = Double2::toFloats (delay (Double2::lowHalf (doppler), Double2::lowHalf (r)),
                                        delay (Double2::highHalf (doppler), Double2::highHalf (r)));
        return g;
    }

    // The same for the opposite point (-px, -py): the ears change places (cos and sin of
    // the pan angle swap, pi/2 - phi).
    EarGeometry mirrored() const noexcept
    {
        return { gainR, gainL, itdR, itdL, shadowR, shadowL, distance };
    }
};

// What y and r give a whole source, for four samples: its distance/rear low-pass pole and its level.
struct SourceColour
{
    using Float4 = Lanes::Float4;

    Float4 distancePole, level;

    static SourceColour at (Float4 py, Float4 r, Float4 depth, const SourceRenderConstants& k) noexcept
    {
        const auto zero = Float4::fill (0.0f), one = Float4::fill (1.0f);
        const auto behind = min (max (-py, zero), one);
        const auto X = min (max (Float4::fill (0.35f) * depth * r + Float4::fill (0.85f) * depth * behind, zero), one);
        return { PositionPoles::distance (X, k),
                 one - Float4::fill (0.18f) * depth * r - Float4::fill (0.1f) * depth * behind };
    }
};

} // namespace Tavi
