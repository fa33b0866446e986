/*
 * Turns measured head responses into a compact set for the horizontal plane. extract checks the
 * measurements, picks one per azimuth near elevation 0 and refuses a set with too wide a gap. For
 * each direction it lines up the two ears by their onsets and stores the time difference as a
 * separate delay. One common cut then removes the leading silence from all responses, and a fade
 * closes their ends. A refusal returns an empty set with a message for the user.
 */
#include "hrtf/HrtfExtraction.h"

#include "engine/binaural/BandLimitedRead.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Tavi
{

namespace
{
    constexpr double shiftCutoff = 0.9;          // of Nyquist, for the band-limited shifts
    constexpr double onsetMarginSeconds = 0.00015;
    constexpr double fadeFraction = 0.125;       // of the trimmed length

    // Returns an empty string when the set can be used. The order counts: the receiver and tap
    // counts are bounded before they are multiplied into the expected sizes, and values are known
    // to be finite before they are compared with a limit.
    std::string checkShape (const SofaMeasurements& m)
    {
        if (m.numReceivers != SofaLimits::receivers)
            return "The set needs two receivers (left and right ear); it has " + std::to_string (m.numReceivers) + ".";
        if (m.numTaps < 1 || m.numTaps > SofaLimits::maxTaps)
            return "Responses of up to " + std::to_string (SofaLimits::maxTaps) + " taps are supported; this set has "
                   + std::to_string (m.numTaps) + ".";
        // Written as a negated range so that a NaN rate, which fails every comparison, is refused
        // too.
        if (! (m.sampleRate >= SofaLimits::minSampleRate && m.sampleRate <= SofaLimits::maxSampleRate))
            return "The set has no usable sample rate.";
        const size_t count = m.directions.size() * static_cast<size_t> (m.numReceivers);
        if (m.directions.empty() || m.responses.size() != count * static_cast<size_t> (m.numTaps)
            || (! m.delays.empty() && m.delays.size() != count) || (m.leftReceiver != 0 && m.leftReceiver != 1))
            return "The set is damaged: its measurements and directions do not match.";
        if (! std::all_of (m.responses.begin(), m.responses.end(), [] (float v) { return std::isfinite (v); })
            || ! std::all_of (m.delays.begin(), m.delays.end(), [] (float v) { return std::isfinite (v) && v >= 0.0f; }))
            return "The set holds values that are not numbers.";
        // Delays are in samples, so the limit in seconds is scaled by the sample rate.
        if (std::any_of (m.delays.begin(), m.delays.end(), [&] (float v) { return v > SofaLimits::maxDelaySeconds * m.sampleRate; }))
            return "The set's delays are longer than 20 ms.";
        return {};
    }

    // SOFA azimuths run counter-clockwise, so the sign is flipped and the result brought into 0 to
    // 360: 90 (left) becomes 270. Values from 359.995 up become 0, since they would otherwise
    // round to key 36000 and stand beside key 0 as a second front direction.
    float clockwiseAzimuth (float sofaAzimuth)
    {
        double a = std::fmod (-static_cast<double> (sofaAzimuth), 360.0);
        if (a < 0.0)
            a += 360.0;
        return a >= 359.995 ? 0.0f : static_cast<float> (a);
    }

    // Measurement index per clockwise azimuth (in hundredths of a degree), nearest elevation 0.
    std::map<long, int> horizontalMeasurements (const SofaMeasurements& m)
    {
        std::map<long, int> chosen;
        for (int i = 0; i < static_cast<int> (m.directions.size()); ++i)
        {
            const auto& d = m.directions[static_cast<size_t> (i)];
            if (! std::isfinite (d.azimuth) || ! std::isfinite (d.elevation) || std::abs (d.elevation) > SofaLimits::maxHorizontalElevation)
                continue;
            const long key = std::lround (clockwiseAzimuth (d.azimuth) * 100.0);
            const auto found = chosen.find (key);
            // The strict comparison keeps the earlier measurement when two are equally far from
            // elevation 0.
            if (found == chosen.end() || std::abs (d.elevation) < std::abs (m.directions[static_cast<size_t> (found->second)].elevation))
                chosen[key] = i;
        }
        return chosen;
    }

    // Needs at least one entry, which extract makes sure of. The last key less a full turn serves
    // as the predecessor of the first, so the gap across the front counts too: keys 0, 9000 and
    // 27000 give gaps of 90, 90 and 180. A single direction gives 360.
    float widestGap (const std::map<long, int>& chosen)
    {
        float widest = 0.0f;
        long previous = std::prev (chosen.end())->first - 36000;
        for (const auto& [key, index] : chosen)
        {
            widest = std::max (widest, static_cast<float> (key - previous) / 100.0f);
            previous = key;
        }
        return widest;
    }

    // x read from `advance` samples on, band-limited: the same weights around every sample.
    std::vector<float> advanced (const float* x, int n, double advance)
    {
        // A cutoff below Nyquist widens the kernel, so its reach grows by the same factor.
        const double reach = BandLimitedRead::halfWidth / shiftCutoff;
        const int first = static_cast<int> (std::ceil (advance - reach)), last = static_cast<int> (std::floor (advance + reach));
        std::vector<double> weights;
        for (int m = first; m <= last; ++m)
            weights.push_back (BandLimitedRead::weight (advance - m, shiftCutoff));

        std::vector<float> y (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            // The limits keep i + m within 0 to n - 1; samples outside the response count as zero.
            for (int m = std::max (first, -i); m <= std::min (last, n - 1 - i); ++m)
                sum += weights[static_cast<size_t> (m - first)] * x[i + m];
            y[static_cast<size_t> (i)] = static_cast<float> (sum);
        }
        return y;
    }

    int firstSampleOf (const std::vector<float>& h)
    {
        return static_cast<int> (std::floor (HrtfExtraction::onsetOf (h.data(), static_cast<int> (h.size()))));
    }

    int roundUpToFour (int n) { return (n + 3) / 4 * 4; }
} // namespace

// Finds where the response first reaches a set fraction of its peak, as a fractional sample
// position. If the threshold came to 0.5 and samples 1 and 2 were 0.2 and 1.0, the result would be
// 1 + 0.3 / 0.8 = 1.375. A silent response gives 0.
double HrtfExtraction::onsetOf (const float* h, int length)
{
    float peak = 0.0f;
    for (int n = 0; n < length; ++n)
        peak = std::max (peak, std::abs (h[n]));
    const double threshold = onsetThreshold * peak;
    for (int n = 0; n < length; ++n)
    {
        const double here = std::abs (h[n]);
        if (here >= threshold && peak > 0.0f)
        {
            if (n == 0)
                return 0.0;
            const double before = std::abs (h[n - 1]);
            // The sample before was below the threshold and this one is not, so the divisor is
            // positive.
            return n - 1 + (threshold - before) / (here - before);
        }
    }
    return 0.0;
}

HrtfExtraction::Result HrtfExtraction::extract (const SofaMeasurements& m)
{
    if (auto why = checkShape (m); ! why.empty())
        return { {}, why };

    const auto chosen = horizontalMeasurements (m);
    if (chosen.empty())
        return { {}, "The set has no measurements at elevation 0." };
    if (const float gap = widestGap (chosen); gap > SofaLimits::maxAzimuthGap)
        return { {}, "The set does not cover the horizontal plane: it leaves a gap of " + std::to_string (static_cast<int> (std::lround (gap)))
                         + " degrees between directions (at most " + std::to_string (static_cast<int> (SofaLimits::maxAzimuthGap)) + " allowed)." };

    const double fs = m.sampleRate;
    const int leftEar = m.leftReceiver, rightEar = 1 - m.leftReceiver;

    struct Aligned
    {
        float azimuth, delay;
        std::vector<float> left, right;
    };
    std::vector<Aligned> directions;
    directions.reserve (chosen.size());
    for (const auto& [key, index] : chosen)
    {
        const float* left = m.response (index, leftEar);
        const float* right = m.response (index, rightEar);
        // Positive when the sound reaches the left ear later.
        const double lag = onsetOf (left, m.numTaps) - onsetOf (right, m.numTaps);

        Aligned d;
        d.azimuth = static_cast<float> (key) / 100.0f;
        // The file's own delays are added to the measured lag. With no such delays, onsets at 30
        // and 20 samples give 10 / fs seconds, positive for a later left ear.
        d.delay = static_cast<float> ((lag + m.delay (index, leftEar) - m.delay (index, rightEar)) / fs);
        // Only the later ear is moved, and always forward. The other goes through the same filter
        // with a shift of 0, so both ears get the same band limit.
        d.left = advanced (left, m.numTaps, std::max (0.0, lag));
        d.right = advanced (right, m.numTaps, std::max (0.0, -lag));
        directions.push_back (std::move (d));
    }

    int firstOnset = static_cast<int> (directions.front().left.size());
    for (const auto& d : directions)
        firstOnset = std::min ({ firstOnset, firstSampleOf (d.left), firstSampleOf (d.right) });
    // One cut for all directions, taken from the earliest onset, so no response loses its start.
    // At 48 kHz the margin is 7 samples: an earliest onset of 20 gives a cut at 13.
    const int cut = std::max (0, firstOnset - static_cast<int> (std::lround (onsetMarginSeconds * fs)));

    Result result;
    auto& set = result.set;
    set.name = m.name;
    set.sampleRate = fs;
    // The small subtraction keeps a rounding error from pushing a whole number up: 128.0000001
    // stays 128 instead of becoming 129 and then 132.
    set.length = roundUpToFour (static_cast<int> (std::ceil (HrtfSet::responseSeconds * fs - 1.0e-6)));
    const int fade = std::max (1, static_cast<int> (set.length * fadeFraction));

    auto trimmed = [&] (const std::vector<float>& h, std::vector<float>& out) {
        for (int n = 0; n < set.length; ++n)
        {
            const size_t source = static_cast<size_t> (cut + n);
            // A response that ends before the set length is filled up with zeros.
            const float v = source < h.size() ? h[source] : 0.0f;
            const int fromEnd = set.length - n;
            // Half a cosine over the last samples. With length 128 the fade is 16: the gain is 1
            // up to n = 111, about 0.99 at n = 112 and about 0.01 at n = 127. Dividing by fade + 1
            // leaves out the exact 1 and 0 at the two ends.
            const double gain = fromEnd > fade ? 1.0 : 0.5 - 0.5 * std::cos (3.14159265358979323846 * fromEnd / (fade + 1));
            out.push_back (static_cast<float> (v * gain));
        }
    };

    // The map is sorted by key, so azimuths come out ascending. Responses are appended end to end,
    // and direction i starts at i * set.length in both left and right.
    for (const auto& d : directions)
    {
        set.azimuths.push_back (d.azimuth);
        set.interauralDelays.push_back (d.delay);
        trimmed (d.left, set.left);
        trimmed (d.right, set.right);
    }
    return result;
}

} // namespace Tavi
