#pragma once

#include "engine/Lanes.h"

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
// Where source B's two ears carry the same signal, lines 2 and 3 share one store (writing
// line 2 writes both); lines that carry ear signals already rendered have one store each.
class SourceDelayLines
{
public:
    static constexpr int numLines = 4;
    static constexpr float minimumDelay = 2.0f;

    // Smallest power of two that holds 65 ms plus a margin, and at least 256.
    static int sizeFor (double sampleRate) noexcept;

    // Re-sizes and clears every line. Not real-time safe.
    void prepare (double sampleRate, bool lineThreeOfItsOwn = false);
    void clear() noexcept;

    int getSize() const noexcept { return size; }

    // The lines as the per-sample code uses them: their storage and the write index, as a
    // small value that a run of samples keeps in registers. `finish` takes the index back.
    struct Cursor
    {
        float* data[numLines];
        int size, mask, writeIndex;
        float maximumDelay;

        void write (int line, float value) noexcept
        {
            data[line][writeIndex] = value;
            data[line][writeIndex + size] = value;
        }

        void advance() noexcept { writeIndex = (writeIndex + 1) & mask; }

        // The points for a read `delay` samples back (fractional, clamped to 2 ... N - 5); a
        // delay of 2 is the sample written two periods before the one written in this period.
        HermiteTaps taps (int line, float delay) const noexcept
        {
            const float D = delay < minimumDelay ? minimumDelay : (delay > maximumDelay ? maximumDelay : delay);
            const int i = static_cast<int> (D);
            const float* p = data[line] + ((writeIndex - i - 2) & mask);
            return { p[3], p[2], p[1], p[0], D - static_cast<float> (i) };
        }

        // The points of reads on lines 0 ... numRead - 1 (2 or 4), one lane per line; lanes
        // beyond numRead are zero.
        struct LaneTaps
        {
            Lanes::Float4 xm1, x0, x1, x2, t;
        };

        template <int numRead>
        LaneTaps laneTaps (Lanes::Float4 delays) const noexcept
        {
            static_assert (numRead == 2 || numRead == 4);
#if TAVI_LANES_SSE2
            const __m128 D = _mm_min_ps (_mm_max_ps (delays.v, _mm_set1_ps (minimumDelay)), _mm_set1_ps (maximumDelay));
            const __m128i i = _mm_cvttps_epi32 (D);
            const __m128 t = _mm_sub_ps (D, _mm_cvtepi32_ps (i));
            alignas (16) int base[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (base),
                             _mm_and_si128 (_mm_sub_epi32 (_mm_set1_epi32 (writeIndex - 2), i), _mm_set1_epi32 (mask)));

            // Each line's four points lie side by side (oldest first); a transpose turns them into lanes.
            __m128 p0 = _mm_loadu_ps (data[0] + base[0]);
            __m128 p1 = _mm_loadu_ps (data[1] + base[1]);
            __m128 p2 = _mm_setzero_ps(), p3 = _mm_setzero_ps();
            if constexpr (numRead == 4)
            {
                p2 = _mm_loadu_ps (data[2] + base[2]);
                p3 = _mm_loadu_ps (data[3] + base[3]);
            }
            _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
            return { { p3 }, { p2 }, { p1 }, { p0 }, { numRead == 4 ? t : _mm_movelh_ps (t, _mm_setzero_ps()) } };
#else
            float d[4], xm1[4] {}, x0[4] {}, x1[4] {}, x2[4] {}, t[4] {};
            delays.store (d);
            for (int line = 0; line < numRead; ++line)
            {
                const auto h = taps (line, d[line]);
                xm1[line] = h.xm1;
                x0[line] = h.x0;
                x1[line] = h.x1;
                x2[line] = h.x2;
                t[line] = h.t;
            }
            using Lanes::Float4;
            return { Float4::load (xm1), Float4::load (x0), Float4::load (x1), Float4::load (x2), Float4::load (t) };
#endif
        }
    };

    Cursor cursor() noexcept
    {
        float* lineThree = lines[3].empty() ? lines[2].data() : lines[3].data();
        return { { lines[0].data(), lines[1].data(), lines[2].data(), lineThree }, size, mask, writeIndex, maximumDelay };
    }

    void finish (const Cursor& c) noexcept { writeIndex = c.writeIndex; }

private:
    std::array<std::vector<float>, numLines> lines; // line 3's is empty when it reads line 2's

    int size = 0, mask = 0, writeIndex = 0;
    float maximumDelay = 0.0f;
};

} // namespace Tavi
