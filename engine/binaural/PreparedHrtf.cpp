/*
 * Converts a set of measured responses to one sample rate and then tells which directions to mix,
 * and how much of each, for an azimuth. make resamples and reverses the responses, derives the
 * flat pair and builds a lookup table and one segment per gap between neighbouring directions.
 * blendAt reads these through neighboursOf and segmentOf, so it needs a set that make has filled.
 */
#include "engine/binaural/PreparedHrtf.h"

#include "engine/binaural/BandLimitedRead.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Tavi
{

namespace
{
    constexpr double resampleCutoff = 0.9; // of the lower Nyquist frequency

    int roundUp (int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }

    // The same filter at another rate: out[j] = sum over i of weights[j][i] x in[i], the
    // band-limited reading of the response at j / ratio, scaled by 1 / ratio so the frequency
    // response stays (the sum of an impulse response is its gain at 0 Hz).
    struct Resampler
    {
        Resampler (int inLength, int outLength, double ratio)
            : in (inLength), out (outLength), weights (static_cast<size_t> (inLength) * static_cast<size_t> (outLength), 0.0)
        {
            // Going down in rate, the new Nyquist frequency is the limit: 96 to 48 kHz has ratio
            // 0.5 and cutoff 0.45. An equal rate skips the filter and copies the taps.
            const double cutoff = resampleCutoff * std::min (1.0, ratio);
            for (int j = 0; j < out; ++j)
                for (int i = 0; i < in; ++i)
                    weights[static_cast<size_t> (j) * static_cast<size_t> (in) + static_cast<size_t> (i)]
                        = ratio == 1.0 ? (i == j ? 1.0 : 0.0) : BandLimitedRead::weight (j / ratio - i, cutoff) / ratio;
        }

        void reversed (const float* h, float* result) const
        {
            for (int j = 0; j < out; ++j)
            {
                const double* w = weights.data() + static_cast<size_t> (j) * static_cast<size_t> (in);
                double sum = 0.0;
                for (int i = 0; i < in; ++i)
                    sum += w[i] * h[i];
                // Written back to front, so tap 0 ends up last, where BinauralRenderer lines it up
                // with the newest sample.
                result[out - 1 - j] = static_cast<float> (sum);
            }
        }

        int in, out;
        std::vector<double> weights;
    };
} // namespace

// 48 kHz gives 135 + 4 = 139, rounded up to 144. BinauralRenderer relies on the multiple of 16.
int PreparedHrtf::capacityFor (double sampleRate) noexcept
{
    // A set's responses last HrtfSet::responseSeconds plus a rounding of a few taps at its own rate.
    return roundUp (static_cast<int> (std::ceil ((HrtfSet::responseSeconds + 0.0006) * sampleRate)) + 4, 16);
}

// Gives nullptr for an inconsistent set or a rate outside 8 to 384 kHz; the negated test catches
// NaN too.
std::unique_ptr<PreparedHrtf> PreparedHrtf::make (const HrtfSet& set, double newSampleRate)
{
    if (! set.isConsistent() || ! (newSampleRate >= 8000.0 && newSampleRate <= 384000.0))
        return nullptr;

    std::unique_ptr<PreparedHrtf> p (new PreparedHrtf());
    const double ratio = newSampleRate / set.sampleRate;
    const int directions = set.numDirections();

    static std::atomic<unsigned long long> serials { 0 };
    p->serial = ++serials;
    p->name = set.name;
    p->sampleRate = newSampleRate;
    // 96 taps from 44.1 to 48 kHz come to about 104.5, so 105, then 112. The small subtraction
    // keeps a rounding error from adding a tap; the cap cuts the tail to what a renderer at this
    // rate can hold.
    p->length = std::min (roundUp (static_cast<int> (std::ceil (set.length * ratio - 1.0e-9)), 8), capacityFor (newSampleRate));
    p->azimuths = set.azimuths;
    p->left.resize (static_cast<size_t> (directions) * static_cast<size_t> (p->length));
    p->right.resize (p->left.size());

    const Resampler resampler (set.length, p->length, ratio);
    std::vector<double> energy (static_cast<size_t> (p->length), 0.0);
    for (int d = 0; d < directions; ++d)
    {
        p->delays.push_back (static_cast<float> (set.interauralDelays[static_cast<size_t> (d)] * newSampleRate));
        float* l = p->left.data() + static_cast<size_t> (d) * static_cast<size_t> (p->length);
        float* r = p->right.data() + static_cast<size_t> (d) * static_cast<size_t> (p->length);
        resampler.reversed (set.leftResponse (d), l);
        resampler.reversed (set.rightResponse (d), r);
        // The index undoes the reversal, so energy is summed by true tap over both ears and all
        // directions.
        for (int j = 0; j < p->length; ++j)
            energy[static_cast<size_t> (p->length - 1 - j)] += static_cast<double> (l[j]) * l[j] + static_cast<double> (r[j]) * r[j];
    }
    p->flatTap = static_cast<int> (std::max_element (energy.begin(), energy.end()) - energy.begin());
    double total = 0.0;
    for (const double e : energy)
        total += e;
    // Root of the mean energy of the 2 x directions responses, so the single flat impulse carries
    // as much as an average one: a total of 8 over 4 directions gives 1.
    p->flatGain = static_cast<float> (std::sqrt (total / (2.0 * directions)));

    p->atOrBeforeBin.resize (lookupBins);
    for (int bin = 0, count = 0; bin < lookupBins; ++bin)
    {
        const float start = 360.0f * static_cast<float> (bin) / lookupBins;
        // count carries on from bin to bin, which works because the azimuths ascend.
        while (count < directions && p->azimuths[static_cast<size_t> (count)] <= start)
            ++count;
        p->atOrBeforeBin[static_cast<size_t> (bin)] = count;
    }

    // Angles going clockwise, each at least one step (a set of two directions wraps onto itself).
    auto gap = [&p] (int from, int to) {
        const float d = p->azimuths[static_cast<size_t> (to)] - p->azimuths[static_cast<size_t> (from)];
        return d > 0.0f ? d : d + 360.0f;
    };
    for (int d = 0; d < directions; ++d)
    {
        Segment s;
        // A segment's index equals its first direction; blendAt relies on it.
        s.first = d;
        s.second = (d + 1) % directions;
        s.before = (d + directions - 1) % directions;
        s.after = (d + 2) % directions;
        s.start = p->azimuths[static_cast<size_t> (d)];
        const float span = gap (s.first, s.second);
        s.inverseSpan = 1.0f / span;
        // Scales the slope across both gaps to this segment's span; equal gaps give 0.5.
        s.tangentBefore = span / (gap (s.before, s.first) + span);
        s.tangentAfter = span / (span + gap (s.second, s.after));
        p->segments.push_back (s);
    }
    return p;
}

int PreparedHrtf::segmentOf (float azimuth) const noexcept
{
    const int directions = static_cast<int> (azimuths.size());
    // The min covers an azimuth just under 360 that rounds up to one bin too many.
    const int bin = std::min (lookupBins - 1, static_cast<int> (azimuth * (lookupBins / 360.0f)));
    int count = atOrBeforeBin[static_cast<size_t> (bin)];
    while (count < directions && azimuths[static_cast<size_t> (count)] <= azimuth)
        ++count;
    // Before the first measured azimuth the segment is the last one (across 0 degrees).
    return count > 0 ? count - 1 : directions - 1;
}

PreparedHrtf::Neighbours PreparedHrtf::neighboursOf (float azimuth) const noexcept
{
    azimuth = azimuth >= 0.0f && azimuth < 360.0f ? azimuth : 0.0f;
    const auto& s = segments[static_cast<size_t> (segmentOf (azimuth))];
    float offset = azimuth - s.start;
    // From a start of 357.5 to azimuth 1 the offset is -356.5, so 3.5 after the wrap; a span of 5
    // gives weight 0.7.
    if (offset < 0.0f)
        offset += 360.0f;
    return { s.first, s.second, std::clamp (offset * s.inverseSpan, 0.0f, 1.0f) };
}

PreparedHrtf::Blend PreparedHrtf::blendAt (float azimuth) const noexcept
{
    const auto n = neighboursOf (azimuth);
    const auto& s = segments[static_cast<size_t> (n.first)];

    // Cubic Hermite between the neighbours with finite-difference tangents.
    const float t = n.weight, t2 = t * t, t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f, h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2, h11 = t3 - t2;
    // The weights sum to 1, as each tangent adds to one direction what it takes from another.
    // Halfway between evenly spaced directions they are -0.0625, 0.5625, 0.5625 and -0.0625; at t
    // = 0 only the first neighbour counts.
    return { { s.before, s.first, s.second, s.after },
             { -h10 * s.tangentBefore, h00 - h11 * s.tangentAfter, h01 + h10 * s.tangentBefore, h11 * s.tangentAfter } };
}

} // namespace Tavi
