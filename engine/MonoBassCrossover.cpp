/*
 * Produces the mono low band and the two high bands for each block, choosing per run between float
 * lanes and double lanes. The calls go `prepare`, then `setCutoff` before each `process`;
 * `process` lets `glide` move the cut-off first and then picks the matching version of `run`.
 * `run` gives a settled stretch to a block routine and finishes sample by sample whatever that
 * leaves. Filter states live in either the float or the double sections, as `doublePrecision`
 * says, and `design` is where they are converted from one to the other.
 */
#include "engine/MonoBassCrossover.h"

#include <cmath>

namespace Tavi
{

namespace
{
    // A magnitude of 1 gives 0 dB, 0.5 about -6.02 dB, and 0 minus infinity.
    double decibels (double magnitude) noexcept { return 20.0 * std::log10 (magnitude); }

    // How far the rounded low- and high-pass pair strays from the exact pair, in dB: each
    // band (two sections, so its biquad response squared) where it carries its signal, and
    // the two bands summed (an all-pass) over the whole crossover region.
    double largestRoundingErrorDb (const BiquadDesign& lp, const BiquadDesign& hp, double fc, double fs) noexcept
    {
        // Only the coefficients are rounded here. The error that builds up in float filter states
        // is not measured, which is why the sample rate has its own limit in
        // `singlePrecisionSuffices`.
        const auto lpRounded = lp.roundedToFloat(), hpRounded = hp.roundedToFloat();
        double largest = 0.0;
        // Compares levels only, so a pure phase error within one band goes unnoticed until the
        // bands are summed below.
        const auto compare = [&largest] (std::complex<double> rounded, std::complex<double> exact) {
            largest = std::max (largest, std::abs (decibels (std::abs (rounded)) - decibels (std::abs (exact))));
        };

        for (const double f : { 10.0, fc / 2.0, fc, 2.0 * fc })
        {
            const auto r = lpRounded.response (f, fs), e = lp.response (f, fs);
            compare (r * r, e * e);
        }
        // The upper limit keeps the highest probe below half the sample rate: 10000 Hz at 48 kHz,
        // but 7200 Hz at 16 kHz.
        for (const double f : { fc / 2.0, fc, 2.0 * fc, std::min (10000.0, 0.45 * fs) })
        {
            const auto r = hpRounded.response (f, fs), e = hp.response (f, fs);
            compare (r * r, e * e);
        }
        // The bands are added as complex values before the level is taken, so a phase shift
        // between them counts here even where each band's own level is right.
        for (const double f : { fc / 4.0, fc / 2.0, fc, 2.0 * fc, 4.0 * fc })
        {
            const auto lr = lpRounded.response (f, fs), hr = hpRounded.response (f, fs);
            const auto le = lp.response (f, fs), he = hp.response (f, fs);
            compare (lr * lr + hr * hr, le * le + he * he);
        }
        return largest;
    }
}

void MonoBassCrossover::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    fade.setLength (sampleRate, fadeSeconds);
    // 1440 samples at 48 kHz. At least 1, because with a length of 0 `glide` would return early
    // and a new cut-off would never be designed.
    glideLength = std::max (1, static_cast<int> (std::floor (sampleRate * glideSeconds)));
    reset();
}

void MonoBassCrossover::reset() noexcept
{
    clearStates();
    startOfStream = true;
    // -1 marks that there is no design yet. `on` and the fade keep their values here; the next
    // `setCutoff` settles both.
    designedCutoff = targetCutoff = glidingCutoff = -1.0f;
    glideSamplesLeft = 0;
    settlePrecision = false;
}

void MonoBassCrossover::clearStates() noexcept
{
    // Both precisions are cleared, whichever is in use, since `design` may copy the states across
    // afterwards.
    for (auto& s : single)
        s = {};
    for (auto* s : { lowSections, highSections })
        s[0] = s[1] = {};
}

bool MonoBassCrossover::singlePrecisionSuffices (double cutoffHz, double fs) noexcept
{
    return singlePrecisionSuffices (BiquadDesign::butterworthLowPass (cutoffHz, fs),
                                    BiquadDesign::butterworthHighPass (cutoffHz, fs), cutoffHz, fs);
}

bool MonoBassCrossover::singlePrecisionSuffices (const BiquadDesign& lp, const BiquadDesign& hp, double cutoffHz, double fs) noexcept
{
    // The rate is tested first, so at higher rates the responses are not evaluated at all.
    return fs <= singlePrecisionMaximumRate && largestRoundingErrorDb (lp, hp, cutoffHz, fs) <= singlePrecisionToleranceDb;
}

void MonoBassCrossover::setCutoff (float cutoffHz) noexcept
{
    // 35 Hz itself counts as on. A NaN compares false and so switches off.
    const bool wantOn = cutoffHz >= minimumCutoff;

    if (startOfStream)
    {
        startOfStream = false;
        fade.snap (wantOn);
        if (wantOn)
            startAt (cutoffHz);
    }
    else if (wantOn && isOff())
    {
        clearStates(); // from fully off: no trace of the last time it ran
        startAt (cutoffHz);
    }
    else if (wantOn && std::abs (cutoffHz - targetCutoff) > redesignTolerance)
    {
        // The tolerance is measured from the last accepted target, so small steps add up: from 100
        // Hz, 100.2 is ignored but a following 100.4 is taken. A new target restarts the full
        // glide time from wherever the cut-off has got to. Switching back on during a fade-out
        // also comes this way, with the states kept; switching off leaves the target alone, so the
        // fade-out still has a split to fade from.
        targetCutoff = cutoffHz;
        glideSamplesLeft = glideLength;
    }
    // Set last, because `isOff()` above must see the previous state; set earlier, the start from
    // fully off would never be taken.
    on = wantOn;
}

void MonoBassCrossover::startAt (float cutoffHz) noexcept
{
    targetCutoff = glidingCutoff = cutoffHz;
    glideSamplesLeft = 0;
    settlePrecision = false;
    design (cutoffHz, false);
}

bool MonoBassCrossover::glide (int numSamples) noexcept
{
    if (settlePrecision)
    {
        settlePrecision = false;
        design (targetCutoff, false);
    }
    if (glideSamplesLeft <= 0)
        return false;

    if (numSamples >= glideSamplesLeft)
    {
        // Assigned rather than added up, so that no rounding residue remains and the exact
        // comparison below is meaningful.
        glidingCutoff = targetCutoff;
        glideSamplesLeft = 0;
    }
    else
    {
        // Covers the run's share of what remains, which gives a straight line in Hz. From 100 to
        // 200 Hz with 1440 samples left, runs of 480 reach 133.3, 166.7 and then 200.
        glidingCutoff += (targetCutoff - glidingCutoff) * static_cast<float> (numSamples) / static_cast<float> (glideSamplesLeft);
        glideSamplesLeft -= numSamples;
    }

    const bool arrived = glideSamplesLeft == 0;
    // On the way, moves within the tolerance wait and accumulate against the last design: steps of
    // 0.1 Hz per run cause a design at the third. On arrival any difference counts, so the glide
    // ends on the exact target.
    if (! (arrived ? glidingCutoff != designedCutoff : std::abs (glidingCutoff - designedCutoff) > redesignTolerance))
        return false;

    // The coefficients in force, as double-precision lanes, to slide from.
    if (doublePrecision)
    {
        fromLow = lowCoefficients;
        fromHigh = highCoefficients;
    }
    else
    {
        const auto& c = singleCoefficients;
        // The float lanes hold the low-pass pair first and the high-pass pair second, hence the
        // two halves.
        fromLow = { Double2::lowHalf (c.b0), Double2::lowHalf (c.b1), Double2::lowHalf (c.b2), Double2::lowHalf (c.a1), Double2::lowHalf (c.a2) };
        fromHigh = { Double2::highHalf (c.b0), Double2::highHalf (c.b1), Double2::highHalf (c.b2), Double2::highHalf (c.a1), Double2::highHalf (c.a2) };
    }
    // Overwrites the coefficients and possibly `doublePrecision`, so the copies above have to be
    // taken first.
    design (glidingCutoff, true);
    settlePrecision = arrived;
    return true;
}

void MonoBassCrossover::design (float cutoffHz, bool moving) noexcept
{
    const auto lp = BiquadDesign::butterworthLowPass (cutoffHz, sampleRate);
    const auto hp = BiquadDesign::butterworthHighPass (cutoffHz, sampleRate);
    // Moving coefficients need double precision whatever the rounding error, as the sweep in `run`
    // exists only for the double lanes.
    const bool inDouble = moving || ! singlePrecisionSuffices (lp, hp, cutoffHz, sampleRate);

    // The states carry over from one precision to the other.
    if (inDouble && ! doublePrecision)
        for (int k = 0; k < 2; ++k)
        {
            // Both precisions use the same section structure, so the states mean the same in each
            // and the filter continues without a restart.
            lowSections[k] = { Double2::lowHalf (single[k].s1), Double2::lowHalf (single[k].s2) };
            highSections[k] = { Double2::highHalf (single[k].s1), Double2::highHalf (single[k].s2) };
        }
    else if (! inDouble && doublePrecision)
        for (int k = 0; k < 2; ++k)
            single[k] = { Double2::toFloats (lowSections[k].s1, highSections[k].s1),
                          Double2::toFloats (lowSections[k].s2, highSections[k].s2) };
    // Updated only after the conversion, which needs the precision used until now.
    doublePrecision = inDouble;

    if (inDouble)
    {
        // Left and right share one filter, so each coefficient fills both lanes.
        const auto lanes = [] (const BiquadDesign& d) {
            return DoubleCoefficients { Double2::fill (d.b0), Double2::fill (d.b1), Double2::fill (d.b2),
                                        Double2::fill (d.a1), Double2::fill (d.a2) };
        };
        lowCoefficients = lanes (lp);
        highCoefficients = lanes (hp);
    }
    else
    {
        const auto lanes = [] (double low, double high) {
            return Float4::of (static_cast<float> (low), static_cast<float> (low), static_cast<float> (high), static_cast<float> (high));
        };
        singleCoefficients = { lanes (lp.b0, hp.b0), lanes (lp.b1, hp.b1), lanes (lp.b2, hp.b2),
                               lanes (lp.a1, hp.a1), lanes (lp.a2, hp.a2) };
    }
    // Kept as the float that was passed in, so `glide` can compare it exactly with its own
    // cut-off.
    designedCutoff = cutoffHz;
}

// With AVX2 the whole run by CrossoverKernel::eightLanes; else four samples at a time: their
// (L, R, L, R) inputs through the two sections one after the other, the four outputs turned into
// four samples of each chain. Returns how many samples it did.
int MonoBassCrossover::runSettledSingle (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept
{
    if (avx2Kernels && numSamples > 0)
    {
        // The kernel works on plain arrays: coefficients and states are copied in, and the states
        // copied back afterwards so the next run continues from them.
        CrossoverKernel::SingleRun run { inL, inR, low, highL, highR, {}, {}, {}, {}, {}, {}, {} };
        const auto& k = singleCoefficients;
        k.b0.store (run.b0), k.b1.store (run.b1), k.b2.store (run.b2), k.a1.store (run.a1), k.a2.store (run.a2);
        for (int i = 0; i < 2; ++i)
        {
            single[i].s1.store (run.s1[i]);
            single[i].s2.store (run.s2[i]);
        }
        CrossoverKernel::eightLanes (run, numSamples);
        for (int i = 0; i < 2; ++i)
            single[i] = { Float4::load (run.s1[i]), Float4::load (run.s2[i]) };
        return numSamples;
    }

#if TAVI_LANES_SSE2
    const auto c = singleCoefficients;
    auto first = single[0], second = single[1];
    const auto half = Float4::fill (0.5f);
    int n = 0;
    // Whole groups of four only. Of 10 samples, 8 are done here and `run` takes the last 2 from
    // the same states.
    for (; n + 4 <= numSamples; n += 4)
    {
        const __m128 l = _mm_loadu_ps (inL + n), r = _mm_loadu_ps (inR + n);
        // lr01 holds L0 R0 L1 R1 and lr23 holds L2 R2 L3 R3. Doubling one half gives a sample's L
        // R L R input, and the four must be processed in time order because each advances the
        // states.
        const __m128 lr01 = _mm_unpacklo_ps (l, r), lr23 = _mm_unpackhi_ps (l, r);
        Float4 y0 = second.process (first.process ({ _mm_movelh_ps (lr01, lr01) }, c), c);
        Float4 y1 = second.process (first.process ({ _mm_movehl_ps (lr01, lr01) }, c), c);
        Float4 y2 = second.process (first.process ({ _mm_movelh_ps (lr23, lr23) }, c), c);
        Float4 y3 = second.process (first.process ({ _mm_movehl_ps (lr23, lr23) }, c), c);
        Float4::transpose (y0, y1, y2, y3); // the low-passes of L and R, the high-passes of L and R
        ((y0 + y1) * half).store (low + n);
        y2.store (highL + n);
        y3.store (highR + n);
    }
    single[0] = first;
    single[1] = second;
    return n;
#else
    (void) inL, (void) inR, (void) numSamples, (void) low, (void) highL, (void) highR;
    // Nothing done: the caller's loop processes every sample.
    return 0;
#endif
}

// With AVX2 the whole run by CrossoverKernel::fourLanes; else two samples at a time in double
// precision: each one's (L, R) through the low-pass and the high-pass sections, then the two
// samples' outputs side by side. Returns how many samples it did.
int MonoBassCrossover::runSettledDouble (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept
{
    if (avx2Kernels)
    {
        // The low-pass lanes, then the high-pass lanes, in one vector.
        CrossoverKernel::DoubleRun run { inL, inR, low, highL, highR, {}, {}, {}, {}, {}, {}, {} };
        const auto put = [] (double* lanes, Double2 lowLanes, Double2 highLanes) {
            lowLanes.store (lanes);
            // Lanes 0 and 1 are the low-pass, 2 and 3 the high-pass; the states are read back with
            // the same offset.
            highLanes.store (lanes + 2);
        };
        put (run.b0, lowCoefficients.b0, highCoefficients.b0);
        put (run.b1, lowCoefficients.b1, highCoefficients.b1);
        put (run.b2, lowCoefficients.b2, highCoefficients.b2);
        put (run.a1, lowCoefficients.a1, highCoefficients.a1);
        put (run.a2, lowCoefficients.a2, highCoefficients.a2);
        for (int i = 0; i < 2; ++i)
        {
            put (run.s1[i], lowSections[i].s1, highSections[i].s1);
            put (run.s2[i], lowSections[i].s2, highSections[i].s2);
        }
        CrossoverKernel::fourLanes (run, numSamples);
        for (int i = 0; i < 2; ++i)
        {
            lowSections[i] = { Double2::load (run.s1[i]), Double2::load (run.s2[i]) };
            highSections[i] = { Double2::load (run.s1[i] + 2), Double2::load (run.s2[i] + 2) };
        }
        return numSamples;
    }

#if TAVI_LANES_SSE2
    const auto lc = lowCoefficients, hc = highCoefficients;
    auto low0 = lowSections[0], low1 = lowSections[1], high0 = highSections[0], high1 = highSections[1];
    const auto half = Double2::fill (0.5);
    int n = 0;
    for (; n + 2 <= numSamples; n += 2)
    {
        // Loads 8 bytes, exactly two floats, so nothing past sample n + 1 is read.
        const __m128 l = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (inL + n)));
        const __m128 r = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (inR + n)));
        const __m128 lr = _mm_unpacklo_ps (l, r); // L0 R0 L1 R1
        const Double2 x0 { _mm_cvtps_pd (lr) }, x1 { _mm_cvtps_pd (_mm_movehl_ps (lr, lr)) };
        const auto lp0 = low1.process (low0.process (x0, lc), lc), hp0 = high1.process (high0.process (x0, hc), hc);
        const auto lp1 = low1.process (low0.process (x1, lc), lc), hp1 = high1.process (high0.process (x1, hc), hc);
        // Gathers the left lows of both samples in one vector and the right lows in another; their
        // sum, halved, is the mono band.
        const Double2 lows { _mm_add_pd (_mm_unpacklo_pd (lp0.v, lp1.v), _mm_unpackhi_pd (lp0.v, lp1.v)) };
        (lows * half).storeFloats (low + n);
        Double2 { _mm_unpacklo_pd (hp0.v, hp1.v) }.storeFloats (highL + n);
        Double2 { _mm_unpackhi_pd (hp0.v, hp1.v) }.storeFloats (highR + n);
    }
    lowSections[0] = low0;
    lowSections[1] = low1;
    highSections[0] = high0;
    highSections[1] = high1;
    return n;
#else
    (void) inL, (void) inR, (void) numSamples, (void) low, (void) highL, (void) highR;
    return 0;
#endif
}

template <bool inDouble, bool sweeping>
void MonoBassCrossover::run (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept
{
    static_assert (inDouble || ! sweeping);
    // Decided once for the run: a fade that completes midway stays in the blending branch until
    // the run ends.
    const bool settled = on && fade.isAtOne();
    // The sweep overwrites the members at each sample, so its end point is kept here.
    const auto designedLow = lowCoefficients, designedHigh = highCoefficients;
    int n = 0;
    if constexpr (! inDouble)
    {
        if (settled)
            n = runSettledSingle (inL, inR, numSamples, low, highL, highR);
    }
    else if constexpr (! sweeping)
    {
        if (settled)
            n = runSettledDouble (inL, inR, numSamples, low, highL, highR);
    }
    for (; n < numSamples; ++n)
    {
        // A moving cut-off: the coefficients slide sample by sample from the last design to this run's.
        if constexpr (sweeping)
        {
            // n + 1 makes the last sample land on the new design: a run of 4 uses 0.25, 0.5, 0.75
            // and 1. The next run then carries on from there.
            const double t = static_cast<double> (n + 1) / static_cast<double> (numSamples);
            lowCoefficients = between (fromLow, designedLow, t);
            highCoefficients = between (fromHigh, designedHigh, t);
        }

        const auto s = inDouble ? processDouble (inL[n], inR[n]) : processSingle (inL[n], inR[n]);
        if (settled)
        {
            low[n] = s.low;
            highL[n] = s.highL;
            highR[n] = s.highR;
        }
        else
        {
            const float c = fade.next (on);
            // With c at 0.25, the low band is at a quarter and each high output is three quarters
            // input and one quarter high band.
            low[n] = s.low * c;
            highL[n] = inL[n] + (s.highL - inL[n]) * c;
            highR[n] = inR[n] + (s.highR - inR[n]) * c;
        }
    }
}

void MonoBassCrossover::process (const float* inL, const float* inR, int numSamples, float* low, float* highL, float* highR) noexcept
{
    if (isOff())
    {
        for (int n = 0; n < numSamples; ++n)
        {
            low[n] = 0.0f;
            highL[n] = inL[n];
            highR[n] = inR[n];
        }
        return;
    }

    // Called once per run and before `doublePrecision` is read, since it counts the glide down by
    // numSamples and may change the precision.
    if (glide (numSamples))
        run<true, true> (inL, inR, numSamples, low, highL, highR);
    else if (doublePrecision)
        run<true, false> (inL, inR, numSamples, low, highL, highR);
    else
        run<false, false> (inL, inR, numSamples, low, highL, highR);
}

} // namespace Tavi
