/*
 * Convolves one source with a left and a right ear response and ramps an interaural delay beside
 * them. process cuts a call into runs that end where an update falls due; update turns the
 * position into a cue, aims the delay ramp and, if the cue or set has changed enough, swaps the
 * two response pairs and writes the new one. renderRun then convolves with one pair or cross-fades
 * both. prepare has to come first, as it sizes the buffers.
 */
#include "engine/binaural/BinauralRenderer.h"

#include "engine/binaural/FieldAzimuth.h"
#include "engine/binaural/ResponseDot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tavi
{

namespace
{
    int roundUpTo16 (int n) noexcept { return (n + 15) & ~15; }

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
}

BinauralRenderer::Cue BinauralRenderer::cueAt (const PreparedHrtf& set, float x, float y, float depth) noexcept
{
    x = finiteOrZero (x);
    y = finiteOrZero (y);
    const float r = std::sqrt (x * x + y * y);
    // Depth is made finite first, as clamp would let a NaN through. At x = 0.06, y = 0.08 and
    // depth 1 the amount is 0.1 / 0.2 = 0.5.
    const float amount = std::clamp (finiteOrZero (depth), 0.0f, 1.0f) * std::min (1.0f, r / centreRadius);
    const float azimuth = fieldAzimuth (x, y);
    return { set.blendAt (azimuth), amount, azimuth };
}

bool BinauralRenderer::Cue::isCloseTo (const Cue& other) const noexcept
{
    float turn = std::abs (azimuth - other.azimuth);
    // The shorter way round: 359.95 and 0.02 degrees differ by 359.93, which becomes 0.07.
    turn = std::min (turn, 360.0f - turn);
    return turn < keptDegrees && std::abs (amount - other.amount) < keptAmount;
}

float BinauralRenderer::interauralDelayOf (const PreparedHrtf& set, const Cue& c) noexcept
{
    float itd = 0.0f;
    for (int i = 0; i < 4; ++i)
        itd += c.blend.weight[i] * set.interauralDelay (c.blend.direction[i]);
    return itd * c.amount;
}

BinauralRenderer::EarDelays BinauralRenderer::interauralDelays (const PreparedHrtf& set, float x, float y, float depth) noexcept
{
    const float itd = interauralDelayOf (set, cueAt (set, x, y, depth));
    return { std::max (0.0f, itd), std::max (0.0f, -itd) };
}

void BinauralRenderer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    capacity = PreparedHrtf::capacityFor (sampleRate);
    // Even, so the runs between updates go two samples at a time.
    updateInterval = std::max (2, 2 * static_cast<int> (std::lround (sampleRate * updateSeconds * 0.5)));
    // At 48 kHz the interval is 2 x 6 = 12 samples, so the fade gain grows by 1/12 a sample.
    fadeStep = 1.0f / static_cast<float> (updateInterval);
    useAvx2 = ResponseDot::hasAvx2();

    // The smallest power of two above the capacity, so indices wrap with a mask: 144 taps give
    // 256. The spare room lets a pair's second sample be written before the first one's sum.
    historySize = 1;
    while (historySize <= capacity)
        historySize *= 2;
    historyMask = historySize - 1;
    history.assign (2 * static_cast<size_t> (historySize), 0.0f);

    responseStore.assign (4 * static_cast<size_t> (capacity), 0.0f);
    current[0] = responseStore.data();
    current[1] = current[0] + capacity;
    previous[0] = current[1] + capacity;
    previous[1] = previous[0] + capacity;
    currentLength = previousLength = 0;

    reset();
}

// Leaves the responses and their lengths, since writeResponse needs the old length to clear stale
// taps. The next sample rendered starts with an update; set serials begin at 1, so 0 matches none.
void BinauralRenderer::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    writeIndex = 0;
    hasResponse = fading = false;
    untilUpdate = fadeDone = 0;
    cueSet = 0;
    delayFrom = delayStep = 0.0f;
}

void BinauralRenderer::process (const PreparedHrtf& set, const float* input, const float* x, const float* y,
                                const float* depth, float* outLeft, float* outRight, float* delayLeft, float* delayRight,
                                int numSamples) noexcept
{
    // Such a set would not fit the response blocks, so the call gives silence and leaves the
    // renderer's state as it was.
    if (set.getLength() > capacity)
    {
        std::fill (outLeft, outLeft + numSamples, 0.0f);
        std::fill (outRight, outRight + numSamples, 0.0f);
        std::fill (delayLeft, delayLeft + numSamples, 0.0f);
        std::fill (delayRight, delayRight + numSamples, 0.0f);
        return;
    }

    for (int n = 0; n < numSamples;)
    {
        if (untilUpdate == 0)
        {
            update (set, x[n], y[n], depth[n]);
            untilUpdate = updateInterval;
        }
        // untilUpdate carries over between calls: with an interval of 12, a block of 32 makes runs
        // of 12, 12 and 8, and the next call starts with the remaining 4.
        const int run = std::min (untilUpdate, numSamples - n);
        const int done = updateInterval - untilUpdate; // samples of this interval before the run
        for (int i = 0; i < run; ++i)
        {
            // Counting from 1 puts the interval's last sample on the target, where the next ramp
            // begins.
            const float d = delayFrom + static_cast<float> (done + i + 1) * delayStep;
            delayLeft[n + i] = std::max (0.0f, d);
            delayRight[n + i] = std::max (0.0f, -d);
        }
        if (fading)
            renderRun<true> (input + n, outLeft + n, outRight + n, run);
        else
            renderRun<false> (input + n, outLeft + n, outRight + n, run);
        untilUpdate -= run;
        n += run;
    }
}

void BinauralRenderer::update (const PreparedHrtf& set, float x, float y, float depth) noexcept
{
    const auto next = cueAt (set, x, y, depth);
    const float target = interauralDelayOf (set, next);
    // Starts where the last ramp ended, as process updates only after a whole interval. From 4 to
    // a target of 10 over 12 samples the step is 0.5.
    delayFrom = hasResponse ? delayFrom + static_cast<float> (updateInterval) * delayStep : target;
    delayStep = (target - delayFrom) / static_cast<float> (updateInterval);
    // Compared with the cue the responses were made from, so slow drift adds up: steps of 0.04
    // degrees keep them at 0.04 and 0.08 and renew them at 0.12.
    if (hasResponse && set.getSerial() == cueSet && next.isCloseTo (cue))
    {
        fading = false;
        return;
    }

    // The pair in use becomes the previous one, faded out over the coming interval.
    fading = hasResponse;
    fadeDone = 0;
    // The pair about to be overwritten has finished its fade, so it is no longer heard. Lengths
    // move with their pointers.
    std::swap (current, previous);
    std::swap (currentLength, previousLength);

    cue = next;
    cueSet = set.getSerial();
    writeResponse (set, cue, 0);
    writeResponse (set, cue, 1);
    // Set after both ears are written, as writeResponse reads the length of what it overwrites.
    currentLength = set.getLength();
    hasResponse = true;
}

// (1 - amount) x flat + amount x (the blend of the measured responses), reversed and right-aligned.
void BinauralRenderer::writeResponse (const PreparedHrtf& set, const Cue& c, int ear) noexcept
{
    const int length = set.getLength();
    float* out = current[ear] + capacity - length;
    // runWith may read further back than this response, so taps left by a longer one must become
    // zeros.
    if (currentLength > length)
        std::fill (current[ear] + capacity - currentLength, out, 0.0f);

    const float* responses[4];
    float gains[4];
    for (int i = 0; i < 4; ++i)
    {
        responses[i] = ear == 0 ? set.reversedLeft (c.blend.direction[i]) : set.reversedRight (c.blend.direction[i]);
        gains[i] = c.amount * c.blend.weight[i];
    }
#if TAVI_RESPONSE_DOT_AVX2
    if (useAvx2)
        ResponseDot::EightLanes::blend (out, responses, gains, length);
    else
#endif
        ResponseDot::FourLanes::blend (out, responses, gains, length);
    // Reversed storage puts tap t at length - 1 - t: flat tap 20 of 112 is index 91.
    out[length - 1 - set.getFlatTap()] += (1.0f - c.amount) * set.getFlatGain();
}

// The run's loop, inlined into the version for each kind of dot product.
template <bool fadingRun, typename Dot>
[[gnu::always_inline]] inline void BinauralRenderer::runWith (const float* input, float* outLeft, float* outRight, int numSamples) noexcept
{
    // 120 taps become 128, the extra 8 being zeros before the response; capacity is a multiple of
    // 16, so this stays inside the block. In a fade both pairs share one stretch, hence the longer
    // length.
    const int length = roundUpTo16 (fadingRun ? std::max (currentLength, previousLength) : currentLength);
    const float* currentL = current[0] + capacity - length;
    const float* currentR = current[1] + capacity - length;
    const float* previousL = previous[0] + capacity - length;
    const float* previousR = previous[1] + capacity - length;
    float* hist = history.data();
    int w = writeIndex;

    auto write = [&] (int at, int n) { hist[at] = hist[at + historySize] = input[n]; };

    // Two samples at a time: both written first (the history is longer than any response),
    // so each load serves both. A last odd sample takes the same sums and drops the second,
    // so the result does not depend on where blocks end.
    for (int n = 0; n < numSamples; n += 2)
    {
        const bool pair = n + 1 < numSamples;
        const int next = (w + 1) & historyMask;
        write (w, n);
        if (pair)
            write (next, n + 1);
        // Oldest sample first, to match the reversed taps. With w = 5, length 112 and size 256 it
        // runs from 150 to 261, the second copy of index 5.
        const float* stretch = hist + ((w - length + 1) & historyMask);

        if constexpr (fadingRun)
        {
            const auto s = Dot::fourTwice (previousL, previousR, currentL, currentR, stretch, length);
            // fadeDone outlives the run, so a split fade carries on; incremented first, it reaches
            // full gain on the interval's last sample.
            const float g0 = static_cast<float> (++fadeDone) * fadeStep;
            outLeft[n] = s.previous.now.a + g0 * (s.current.now.a - s.previous.now.a);
            outRight[n] = s.previous.now.b + g0 * (s.current.now.b - s.previous.now.b);
            if (pair)
            {
                const float g1 = static_cast<float> (++fadeDone) * fadeStep;
                outLeft[n + 1] = s.previous.next.a + g1 * (s.current.next.a - s.previous.next.a);
                outRight[n + 1] = s.previous.next.b + g1 * (s.current.next.b - s.previous.next.b);
            }
        }
        else
        {
            const auto s = Dot::twoTwice (currentL, currentR, stretch, length);
            outLeft[n] = s.now.a;
            outRight[n] = s.now.b;
            if (pair)
            {
                outLeft[n + 1] = s.next.a;
                outRight[n + 1] = s.next.b;
            }
        }
        w = pair ? (next + 1) & historyMask : next;
    }
    writeIndex = w;
}

template <bool fadingRun>
void BinauralRenderer::renderRun (const float* input, float* outLeft, float* outRight, int numSamples) noexcept
{
#if TAVI_RESPONSE_DOT_AVX2
    if (useAvx2)
    {
        renderRunAvx2<fadingRun> (input, outLeft, outRight, numSamples);
        return;
    }
#endif
    runWith<fadingRun, ResponseDot::FourLanes> (input, outLeft, outRight, numSamples);
}

#if TAVI_RESPONSE_DOT_AVX2
// The attribute allows AVX2 and FMA instructions in this function alone, so enter it only when
// useAvx2 is set.
template <bool fadingRun>
__attribute__ ((target ("avx2,fma"))) void BinauralRenderer::renderRunAvx2 (const float* input, float* outLeft, float* outRight, int numSamples) noexcept
{
    runWith<fadingRun, ResponseDot::EightLanes> (input, outLeft, outRight, numSamples);
}
#endif

} // namespace Tavi
