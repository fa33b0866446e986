#pragma once

#include "engine/Biquad.h"
#include "engine/CrossoverKernel.h"
#include "engine/FadeRamp.h"
#include "engine/Lanes.h"

namespace Tavi
{

// Fourth-order Linkwitz-Riley split of the stereo input: the lows summed to mono, the highs
// kept per channel. Below 35 Hz it is off and passes the input through unsplit.
//
// Four biquad chains run side by side as lanes (left low-pass, right low-pass, left
// high-pass, right high-pass), each two cascaded sections in transposed direct form II. A
// design runs in single precision where that keeps it close to the exact design, and in
// double precision otherwise (low cut-offs, high sample rates).
//
// Switching on or off cross-fades between the split and the unsplit input over 20 ms (equal
// gain: the high band and the input are in phase above the cut-off); switched on from fully
// off, the states start from zero. A new cut-off is glided to over 30 ms, in double
// precision, re-designed for every run of samples with the coefficients sliding between the
// designs sample by sample and the states kept.
class MonoBassCrossover
{
public:
    static constexpr float minimumCutoff = 35.0f;
    static constexpr float redesignTolerance = 0.25f;
    static constexpr double fadeSeconds = 0.02, glideSeconds = 0.03;
    static constexpr double singlePrecisionToleranceDb = 0.0125, singlePrecisionMaximumRate = 48000.0;

    struct Split
    {
        float low, highL, highR;
    };

    void prepare (double sampleRate) noexcept;

    // Clears the filter states; the next setting is taken as it is (nothing to fade from).
    void reset() noexcept;

    // Once per block: the cut-off setting (off below 35 Hz).
    void setCutoff (float cutoffHz) noexcept;

    // Off and settled: the input passes unsplit and nothing runs.
    bool isOff() const noexcept { return ! on && fade.isAtZero(); }

    // numSamples samples: the mono low band, and the high bands (the input where unsplit).
    void process (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept;

    bool runsInDoublePrecision() const noexcept { return doublePrecision; }
    float getDesignedCutoff() const noexcept { return designedCutoff; }

    // Whether a design runs in single precision: up to 48 kHz, where its rounded coefficients stay
    // within 0.0125 dB of the exact design (above 48 kHz the rounding of the states alone strays
    // further at low cut-offs).
    static bool singlePrecisionSuffices (double cutoffHz, double sampleRate) noexcept;

private:
    using Float4 = Lanes::Float4;
    using Double2 = Lanes::Double2;

    struct SingleCoefficients
    {
        Float4 b0, b1, b2, a1, a2;
    };

    struct SingleSection
    {
        Float4 s1 = Float4::fill (0.0f), s2 = Float4::fill (0.0f);

        Float4 process (Float4 x, const SingleCoefficients& c) noexcept
        {
            const auto y = c.b0 * x + s1;
            s1 = (c.b1 * x - c.a1 * y) + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    // The same chains in double precision: the low-pass lanes, then the high-pass lanes.
    struct DoubleCoefficients
    {
        Double2 b0, b1, b2, a1, a2;
    };

    struct DoubleSection
    {
        Double2 s1 = Double2::fill (0.0), s2 = Double2::fill (0.0);

        Double2 process (Double2 x, const DoubleCoefficients& c) noexcept
        {
            const auto y = c.b0 * x + s1;
            s1 = (c.b1 * x - c.a1 * y) + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    Split processSingle (float inL, float inR) noexcept
    {
        const auto x = Float4::of (inL, inR, inL, inR);
        const auto y = single[1].process (single[0].process (x, singleCoefficients), singleCoefficients);
        float out[4];
        y.store (out);
        return { (out[0] + out[1]) * 0.5f, out[2], out[3] };
    }

    Split processDouble (float inL, float inR) noexcept
    {
        const auto x = Double2::of (inL, inR);
        const auto lowPass = lowSections[1].process (lowSections[0].process (x, lowCoefficients), lowCoefficients);
        const auto highPass = highSections[1].process (highSections[0].process (x, highCoefficients), highCoefficients);
        return { static_cast<float> ((lowPass.first() + lowPass.second()) * 0.5),
                 static_cast<float> (highPass.first()), static_cast<float> (highPass.second()) };
    }

    int runSettledDouble (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept;
    int runSettledSingle (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept;
    template <bool inDouble, bool sweeping>
    void run (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept;

    static DoubleCoefficients between (const DoubleCoefficients& a, const DoubleCoefficients& b, double t) noexcept
    {
        const auto w = Double2::fill (t);
        return { a.b0 + (b.b0 - a.b0) * w, a.b1 + (b.b1 - a.b1) * w, a.b2 + (b.b2 - a.b2) * w,
                 a.a1 + (b.a1 - a.a1) * w, a.a2 + (b.a2 - a.a2) * w };
    }

    static bool singlePrecisionSuffices (const BiquadDesign& lp, const BiquadDesign& hp, double cutoffHz, double sampleRate) noexcept;
    void startAt (float cutoffHz) noexcept;
    void design (float cutoffHz, bool moving) noexcept;
    bool glide (int numSamples) noexcept; // true when the coefficients slide through this run
    void clearStates() noexcept;

    double sampleRate = 48000.0;
    int glideLength = 1;

    bool on = false, startOfStream = true, doublePrecision = false, settlePrecision = false;
    FadeRamp fade;
    float designedCutoff = -1.0f, targetCutoff = -1.0f, glidingCutoff = -1.0f;
    int glideSamplesLeft = 0;

    SingleCoefficients singleCoefficients {};
    SingleSection single[2];
    DoubleCoefficients lowCoefficients {}, highCoefficients {}, fromLow {}, fromHigh {};
    DoubleSection lowSections[2], highSections[2];
    bool avx2Kernels = CrossoverKernel::hasFourLanes(); // the settled runs by CrossoverKernel
};

} // namespace Tavi
