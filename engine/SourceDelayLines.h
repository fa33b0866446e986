#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Tavi
{

// Four-point, third-order Hermite interpolation between x0 (t = 0) and x1 (t = 1).
inline float hermite4 (float xm1, float x0, float x1, float x2, float t) noexcept
{
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// The four points around a fractional delay, newest first, and the fraction.
struct HermiteTaps
{
    float xm1, x0, x1, x2, t;
};

// The four per-ear delay lines of the two sources (0, 1: source A left and right ear;
// 2, 3: source B), N samples long (a power of two) and sharing one write index. Each line
// is stored twice in a row, so the four points of a read are always adjacent in memory.
class SourceDelayLines
{
public:
    static constexpr int numLines = 4;
    static constexpr float minimumDelay = 2.0f;

    // Smallest power of two that holds 65 ms plus a margin, and at least 256.
    static int sizeFor (double sampleRate) noexcept;

    // Re-sizes and clears every line. Not real-time safe.
    void prepare (double sampleRate);
    void clear() noexcept;

    int getSize() const noexcept { return size; }

    void write (int line, float value) noexcept
    {
        float* data = lines[static_cast<std::size_t> (line)].data();
        data[writeIndex] = value;
        data[writeIndex + size] = value;
    }

    void advance() noexcept { writeIndex = (writeIndex + 1) & mask; }

    // The points for a read `delay` samples back (fractional, clamped to 2 ... N - 5); a
    // delay of 2 is the sample written two periods before the one written in this period.
    HermiteTaps taps (int line, float delay) const noexcept
    {
        const float D = delay < minimumDelay ? minimumDelay : (delay > maximumDelay ? maximumDelay : delay);
        const int i = static_cast<int> (D);
        const float* p = lines[static_cast<std::size_t> (line)].data() + ((writeIndex - i - 2) & mask);
        return { p[3], p[2], p[1], p[0], D - static_cast<float> (i) };
    }

    float read (int line, float delay) const noexcept
    {
        const auto h = taps (line, delay);
        return hermite4 (h.xm1, h.x0, h.x1, h.x2, h.t);
    }

private:
    std::array<std::vector<float>, numLines> lines;
    int size = 0, mask = 0, writeIndex = 0;
    float maximumDelay = 0.0f;
};

} // namespace Tavi
