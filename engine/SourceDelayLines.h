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

// The four per-ear delay lines of the two sources (0, 1: source A left and right ear;
// 2, 3: source B), a power of two long and sharing one write index.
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

    void write (int line, float value) noexcept { lines[static_cast<std::size_t> (line)][static_cast<std::size_t> (writeIndex)] = value; }
    void advance() noexcept { writeIndex = (writeIndex + 1) & mask; }

    // The line's signal `delay` samples ago (fractional, clamped to 2 ... N - 5); a delay of
    // 2 is the sample written two periods before the one written in this period.
    float read (int line, float delay) const noexcept
    {
        const float D = delay < minimumDelay ? minimumDelay : (delay > maximumDelay ? maximumDelay : delay);
        const int i = static_cast<int> (D);
        const float t = D - static_cast<float> (i);

        const float* data = lines[static_cast<std::size_t> (line)].data();
        const int w = writeIndex - i;
        return hermite4 (data[(w + 1) & mask], data[w & mask], data[(w - 1) & mask], data[(w - 2) & mask], t);
    }

private:
    std::array<std::vector<float>, numLines> lines;
    int size = 0, mask = 0, writeIndex = 0;
    float maximumDelay = 0.0f;
};

} // namespace Tavi
