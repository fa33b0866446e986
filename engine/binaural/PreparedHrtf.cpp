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

    // A response at the set's rate as the same filter at the session's rate, reversed.
    void resampleReversed (const float* h, int setLength, double ratio, float* out, int length)
    {
        if (ratio == 1.0)
        {
            for (int j = 0; j < length; ++j)
                out[length - 1 - j] = j < setLength ? h[j] : 0.0f;
            return;
        }
        const double cutoff = resampleCutoff * std::min (1.0, ratio);
        for (int j = 0; j < length; ++j)
            out[length - 1 - j] = static_cast<float> (BandLimitedRead::at (h, setLength, j / ratio, cutoff) / ratio);
    }
} // namespace

int PreparedHrtf::capacityFor (double sampleRate) noexcept
{
    // A set's responses last HrtfSet::responseSeconds plus a rounding of a few taps at its own rate.
    return roundUp (static_cast<int> (std::ceil ((HrtfSet::responseSeconds + 0.0006) * sampleRate)) + 4, 16);
}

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
    p->length = std::min (roundUp (static_cast<int> (std::ceil (set.length * ratio - 1.0e-9)), 4), capacityFor (newSampleRate));
    p->azimuths = set.azimuths;
    p->left.resize (static_cast<size_t> (directions) * static_cast<size_t> (p->length));
    p->right.resize (p->left.size());

    std::vector<double> energy (static_cast<size_t> (p->length), 0.0);
    for (int d = 0; d < directions; ++d)
    {
        p->delays.push_back (static_cast<float> (set.interauralDelays[static_cast<size_t> (d)] * newSampleRate));
        float* l = p->left.data() + static_cast<size_t> (d) * static_cast<size_t> (p->length);
        float* r = p->right.data() + static_cast<size_t> (d) * static_cast<size_t> (p->length);
        resampleReversed (set.leftResponse (d), set.length, ratio, l, p->length);
        resampleReversed (set.rightResponse (d), set.length, ratio, r, p->length);
        for (int j = 0; j < p->length; ++j)
            energy[static_cast<size_t> (p->length - 1 - j)] += static_cast<double> (l[j]) * l[j] + static_cast<double> (r[j]) * r[j];
    }
    p->flatTap = static_cast<int> (std::max_element (energy.begin(), energy.end()) - energy.begin());
    double total = 0.0;
    for (const double e : energy)
        total += e;
    p->flatGain = static_cast<float> (std::sqrt (total / (2.0 * directions)));

    p->atOrBeforeBin.resize (lookupBins);
    for (int bin = 0, count = 0; bin < lookupBins; ++bin)
    {
        const float start = 360.0f * static_cast<float> (bin) / lookupBins;
        while (count < directions && p->azimuths[static_cast<size_t> (count)] <= start)
            ++count;
        p->atOrBeforeBin[static_cast<size_t> (bin)] = count;
    }
    return p;
}

PreparedHrtf::Neighbours PreparedHrtf::neighboursOf (float azimuth) const noexcept
{
    const int directions = static_cast<int> (azimuths.size());
    azimuth = azimuth >= 0.0f && azimuth < 360.0f ? azimuth : 0.0f;
    const int bin = std::min (lookupBins - 1, static_cast<int> (azimuth * (lookupBins / 360.0f)));

    int count = atOrBeforeBin[static_cast<size_t> (bin)];
    while (count < directions && azimuths[static_cast<size_t> (count)] <= azimuth)
        ++count;
    // Before the first measured azimuth the lower neighbour is the last one (across 0 degrees).
    const int first = count > 0 ? count - 1 : directions - 1;

    const int second = first + 1 < directions ? first + 1 : 0;
    float span = azimuths[static_cast<size_t> (second)] - azimuths[static_cast<size_t> (first)];
    float offset = azimuth - azimuths[static_cast<size_t> (first)];
    if (span <= 0.0f)
        span += 360.0f;
    if (offset < 0.0f)
        offset += 360.0f;
    return { first, second, std::clamp (offset / span, 0.0f, 1.0f) };
}

PreparedHrtf::Blend PreparedHrtf::blendAt (float azimuth) const noexcept
{
    const int directions = static_cast<int> (azimuths.size());
    const auto n = neighboursOf (azimuth);
    const int before = n.first > 0 ? n.first - 1 : directions - 1;
    const int after = n.second + 1 < directions ? n.second + 1 : 0;

    // Angles going clockwise, each at least one step (a set of two directions wraps onto itself).
    auto gap = [this] (int from, int to) {
        const float d = azimuths[static_cast<size_t> (to)] - azimuths[static_cast<size_t> (from)];
        return d > 0.0f ? d : d + 360.0f;
    };
    const float span = gap (n.first, n.second);
    const float k1 = span / (gap (before, n.first) + span); // tangent scales, 1/2 on an even grid
    const float k2 = span / (span + gap (n.second, after));

    // Cubic Hermite between the neighbours with finite-difference tangents.
    const float t = n.weight, t2 = t * t, t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f, h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2, h11 = t3 - t2;
    return { { before, n.first, n.second, after },
             { -h10 * k1, h00 - h11 * k2, h01 + h10 * k1, h11 * k2 } };
}

} // namespace Tavi
