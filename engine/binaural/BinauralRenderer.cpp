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
    const float amount = std::clamp (finiteOrZero (depth), 0.0f, 1.0f) * std::min (1.0f, r / centreRadius);
    const auto n = set.neighboursOf (fieldAzimuth (x, y));
    return { n.first, n.second, n.weight, amount };
}

BinauralRenderer::EarDelays BinauralRenderer::interauralDelays (const PreparedHrtf& set, float x, float y, float depth) noexcept
{
    const auto c = cueAt (set, x, y, depth);
    const float a = set.interauralDelay (c.first), b = set.interauralDelay (c.second);
    const float itd = c.amount * (a + c.weight * (b - a));
    return { std::max (0.0f, itd), std::max (0.0f, -itd) };
}

void BinauralRenderer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    capacity = PreparedHrtf::capacityFor (sampleRate);
    updateInterval = std::max (1, static_cast<int> (std::lround (sampleRate * updateSeconds)));
    fadeStep = 1.0f / static_cast<float> (updateInterval);

    historySize = 1;
    while (historySize < capacity)
        historySize *= 2;
    historyMask = historySize - 1;
    historyLeft.assign (2 * static_cast<size_t> (historySize), 0.0f);
    historyRight.assign (historyLeft.size(), 0.0f);

    responseStore.assign (4 * static_cast<size_t> (capacity), 0.0f);
    current[0] = responseStore.data();
    current[1] = current[0] + capacity;
    previous[0] = current[1] + capacity;
    previous[1] = previous[0] + capacity;
    currentLength = previousLength = 0;

    reset();
}

void BinauralRenderer::reset() noexcept
{
    std::fill (historyLeft.begin(), historyLeft.end(), 0.0f);
    std::fill (historyRight.begin(), historyRight.end(), 0.0f);
    writeIndex = 0;
    hasResponse = fading = false;
    untilUpdate = fadeDone = 0;
    cueSet = 0;
}

void BinauralRenderer::process (const PreparedHrtf& set, const float* earLeft, const float* earRight,
                                const float* x, const float* y, const float* depth,
                                float* outLeft, float* outRight, int numSamples) noexcept
{
    if (set.getLength() > capacity)
    {
        std::fill (outLeft, outLeft + numSamples, 0.0f);
        std::fill (outRight, outRight + numSamples, 0.0f);
        return;
    }

    for (int n = 0; n < numSamples;)
    {
        if (untilUpdate == 0)
        {
            update (set, x[n], y[n], depth[n]);
            untilUpdate = updateInterval;
        }
        const int run = std::min (untilUpdate, numSamples - n);
        if (fading)
            renderRun<true> (earLeft + n, earRight + n, outLeft + n, outRight + n, run);
        else
            renderRun<false> (earLeft + n, earRight + n, outLeft + n, outRight + n, run);
        untilUpdate -= run;
        n += run;
    }
}

void BinauralRenderer::update (const PreparedHrtf& set, float x, float y, float depth) noexcept
{
    const auto next = cueAt (set, x, y, depth);
    if (hasResponse && set.getSerial() == cueSet && next == cue)
    {
        fading = false;
        return;
    }

    // The pair in use becomes the previous one, faded out over the coming interval.
    fading = hasResponse;
    fadeDone = 0;
    std::swap (current, previous);
    std::swap (currentLength, previousLength);

    cue = next;
    cueSet = set.getSerial();
    writeResponse (set, cue, 0);
    writeResponse (set, cue, 1);
    currentLength = set.getLength();
    hasResponse = true;
}

// (1 - amount) x flat + amount x ((1 - weight) x first + weight x second), reversed and right-aligned.
void BinauralRenderer::writeResponse (const PreparedHrtf& set, const Cue& c, int ear) noexcept
{
    using Lanes::Float4;
    const int length = set.getLength();
    float* out = current[ear] + capacity - length;
    if (currentLength > length)
        std::fill (current[ear] + capacity - currentLength, out, 0.0f);

    const float* first = ear == 0 ? set.reversedLeft (c.first) : set.reversedRight (c.first);
    const float* second = ear == 0 ? set.reversedLeft (c.second) : set.reversedRight (c.second);
    const auto gainFirst = Float4::fill (c.amount * (1.0f - c.weight)), gainSecond = Float4::fill (c.amount * c.weight);
    for (int j = 0; j < length; j += 4)
        (gainFirst * Float4::load (first + j) + gainSecond * Float4::load (second + j)).store (out + j);
    out[length - 1 - set.getFlatTap()] += (1.0f - c.amount) * set.getFlatGain();
}

template <bool fadingRun>
void BinauralRenderer::renderRun (const float* earLeft, const float* earRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    const int length = roundUpTo16 (fadingRun ? std::max (currentLength, previousLength) : currentLength);
    const float* currentL = current[0] + capacity - length;
    const float* currentR = current[1] + capacity - length;
    const float* previousL = previous[0] + capacity - length;
    const float* previousR = previous[1] + capacity - length;
    float* histL = historyLeft.data();
    float* histR = historyRight.data();
    int w = writeIndex;

    for (int n = 0; n < numSamples; ++n)
    {
        histL[w] = histL[w + historySize] = earLeft[n];
        histR[w] = histR[w + historySize] = earRight[n];
        const int start = (w - length + 1) & historyMask;

        if constexpr (fadingRun)
        {
            const float g = static_cast<float> (++fadeDone) * fadeStep;
            const auto l = ResponseDot::two (previousL, currentL, histL + start, length);
            const auto r = ResponseDot::two (previousR, currentR, histR + start, length);
            outLeft[n] = l.a + g * (l.b - l.a);
            outRight[n] = r.a + g * (r.b - r.a);
        }
        else
        {
            outLeft[n] = ResponseDot::one (currentL, histL + start, length);
            outRight[n] = ResponseDot::one (currentR, histR + start, length);
        }
        w = (w + 1) & historyMask;
    }
    writeIndex = w;
}

} // namespace Tavi
