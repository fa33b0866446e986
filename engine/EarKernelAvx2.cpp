// Compiled with AVX2: only the kernel below, reached only on processors that have it. It
// includes nothing but the intrinsics and a header of plain declarations, so no shared inline
// function is ever compiled for AVX2 here. No fused multiply-adds: each lane does exactly the
// operations of the four-lane form.

#include "engine/EarKernel.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace Tavi::EarKernel
{

namespace
{
    // The four-lane operations that hermite is written against; Eight has the same names, so
    // single and pair share one formula.
    struct Four
    {
        using V = __m128;
        static V fill (float x) { return _mm_set1_ps (x); }
        static V add (V a, V b) { return _mm_add_ps (a, b); }
        static V sub (V a, V b) { return _mm_sub_ps (a, b); }
        static V mul (V a, V b) { return _mm_mul_ps (a, b); }
    };

    struct Eight
    {
        using V = __m256;
        static V fill (float x) { return _mm256_set1_ps (x); }
        static V add (V a, V b) { return _mm256_add_ps (a, b); }
        static V sub (V a, V b) { return _mm256_sub_ps (a, b); }
        static V mul (V a, V b) { return _mm256_mul_ps (a, b); }
    };

    // Four-point Hermite interpolation, the operations of EarRenderer's, for 4 or 8 lanes.
    template <typename L, typename V = typename L::V>
    inline V hermite (V xm1, V x0, V x1, V x2, V t)
    {
        // A cubic in t, evaluated by Horner's rule: t = 0 gives x0 and t = 1 gives x1. The
        // grouping has to stay as in EarRenderer's hermite, since float rounding depends on it.
        const V c1 = L::mul (L::fill (0.5f), L::sub (x1, xm1));
        const V c2 = L::sub (L::add (L::sub (xm1, L::mul (L::fill (2.5f), x0)), L::mul (L::fill (2.0f), x1)), L::mul (L::fill (0.5f), x2));
        const V c3 = L::add (L::mul (L::fill (1.5f), L::sub (x0, x1)), L::mul (L::fill (0.5f), L::sub (x2, xm1)));
        return L::add (L::mul (L::add (L::mul (L::add (L::mul (c3, t), c2), t), c1), t), x0);
    }

    inline __m128 fill4 (float x) { return _mm_set1_ps (x); }
    inline __m256 fill8 (float x) { return _mm256_set1_ps (x); }

    inline __m128 select4 (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

    // The run's values held as locals (the line stores could otherwise alias them).
    template <int numEars, int numWrites>
    struct Ears
    {
        // Copies the filter states in, so runEars has to store shadow and dist back into the run
        // afterwards.
        explicit Ears (const Run& r)
            : lines { r.lines[0], r.lines[1], r.lines[2], r.lines[3] }, writes { r.writes[0], r.writes[1], r.writes[2] },
              delays (r.delays), gain (r.gain), shadowPole (r.shadowPole), distancePole (r.distancePole), level (r.level),
              ears (r.ears), size (r.size), mask (r.mask), minimumDelay (r.minimumDelay), maximumDelay (r.maximumDelay),
              outputGain (r.outputGain), shadow (_mm_loadu_ps (r.shadow)), dist (_mm_loadu_ps (r.dist))
        {
        }

        float* const lines[4];
        const float* const writes[3];
        const float (*const delays)[4];
        const float (*const gain)[4];
        const float (*const shadowPole)[4];
        const float (*const distancePole)[4];
        const float (*const level)[4];
        float (*const ears)[4];
        const int size, mask;
        const float minimumDelay, maximumDelay, outputGain;
        __m128 shadow, dist;
        const __m128 kept = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0)); // two ears: lanes 2 and 3 keep their states

        void write (int n, int w) const
        {
            for (int j = 0; j < numWrites; ++j)
            {
                lines[j][w] = writes[j][n];
                lines[j][w + size] = writes[j][n];
            }
        }

        // The filters of one sample from its interpolated reads; its new distance-filter output.
        __m128 filter (__m128 y, __m128 oneLessShadowPole, __m128 oneLessDistancePole)
        {
            // Each filter moves its state by (1 - pole) of the distance to its input: from 0, with
            // pole 0.75 and a steady input of 1, it goes to 0.25, then 0.4375. The distance filter
            // takes the new shadow value, not the previous state.
            const __m128 newShadow = _mm_add_ps (shadow, _mm_mul_ps (oneLessShadowPole, _mm_sub_ps (y, shadow)));
            const __m128 newDist = _mm_add_ps (dist, _mm_mul_ps (oneLessDistancePole, _mm_sub_ps (newShadow, dist)));
            if constexpr (numEars == 4)
            {
                shadow = newShadow;
                dist = newDist;
            }
            else
            {
                shadow = select4 (kept, newShadow, shadow);
                dist = select4 (kept, newDist, dist);
            }
            // For two ears, lanes 2 and 3 of this result still derive from the held states, and so
            // does what lands in those lanes of ears.
            return newDist;
        }

        // The four points of each line's read, oldest first, from a base index per line.
        void load (const int* base, __m128& p0, __m128& p1, __m128& p2, __m128& p3) const
        {
            p0 = _mm_loadu_ps (lines[0] + base[0]);
            p1 = _mm_loadu_ps (lines[1] + base[1]);
            p2 = numEars == 4 ? _mm_loadu_ps (lines[2] + base[2]) : _mm_setzero_ps();
            p3 = numEars == 4 ? _mm_loadu_ps (lines[3] + base[3]) : _mm_setzero_ps();
        }

        void pair (int n, int w, int w1)
        {
            // Both samples are written before either is read. That equals one-at-a-time order only
            // while sample n's read does not touch w1; a whole delay of 0 would put its newest
            // point there, so the result depends on the delay limits.
            write (n, w);
            write (n + 1, w1);

            // Loads rows n and n + 1 in one go, sample n in the lower half. With the delay as the
            // first operand of max, a NaN comes out as minimumDelay.
            const __m256 D = _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (delays[n]), fill8 (minimumDelay)), fill8 (maximumDelay));
            const __m256i i = _mm256_cvttps_epi32 (D);
            __m256 t = _mm256_sub_ps (D, _mm256_cvtepi32_ps (i));
            if constexpr (numEars == 2)
                t = _mm256_and_ps (t, _mm256_castsi256_ps (_mm256_setr_epi32 (-1, -1, 0, 0, -1, -1, 0, 0)));
            alignas (32) int base[8];
            const __m256i writes = _mm256_setr_epi32 (w - 2, w - 2, w - 2, w - 2, w1 - 2, w1 - 2, w1 - 2, w1 - 2);
            // The oldest point sits at w - 2 - i. With a large enough line, w = 100 and D = 10.25
            // give i = 10, t = 0.25 and base 88: the points are 88 to 91, and the read falls at
            // 89.75, between x1 (89) and x0 (90). The mask also wraps negative indices: w = 1 and
            // i = 3 give -4, which mask 7 turns into 4.
            _mm256_store_si256 (reinterpret_cast<__m256i*> (base), _mm256_and_si256 (_mm256_sub_epi32 (writes, i), _mm256_set1_epi32 (mask)));

            __m128 a0, a1, a2, a3, b0, b1, b2, b3;
            load (base, a0, a1, a2, a3);
            load (base + 4, b0, b1, b2, b3);
            const __m256 p0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (a0), b0, 1);
            const __m256 p1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (a1), b1, 1);
            const __m256 p2 = _mm256_insertf128_ps (_mm256_castps128_ps256 (a2), b2, 1);
            const __m256 p3 = _mm256_insertf128_ps (_mm256_castps128_ps256 (a3), b3, 1);

            // Each half turned like _MM_TRANSPOSE4_PS: x2, x1, x0, xm1 of the lines.
            const __m256 t0 = _mm256_unpacklo_ps (p0, p1), t1 = _mm256_unpacklo_ps (p2, p3);
            const __m256 t2 = _mm256_unpackhi_ps (p0, p1), t3 = _mm256_unpackhi_ps (p2, p3);
            const __m256 x2 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 x1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 x0 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 xm1 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 y = hermite<Eight> (xm1, x0, x1, x2, t);

            const __m256 one = fill8 (1.0f);
            const __m256 shadowSteps = _mm256_sub_ps (one, _mm256_loadu_ps (shadowPole[n]));
            const __m256 distanceSteps = _mm256_sub_ps (one, _mm256_loadu_ps (distancePole[n]));
            // The second sample's filters start from the states the first one leaves, so these two
            // calls must stay in this order; the filters are the part that cannot run eight lanes
            // wide.
            const __m128 first = filter (_mm256_castps256_ps128 (y), _mm256_castps256_ps128 (shadowSteps), _mm256_castps256_ps128 (distanceSteps));
            const __m128 second = filter (_mm256_extractf128_ps (y, 1), _mm256_extractf128_ps (shadowSteps, 1), _mm256_extractf128_ps (distanceSteps, 1));
            const __m256 newDist = _mm256_insertf128_ps (_mm256_castps128_ps256 (first), second, 1);
            // Multiplied in the order of EarRenderer::render, because regrouping the factors would
            // change the rounding.
            _mm256_storeu_ps (ears[n], _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_loadu_ps (gain[n]), newDist),
                                                                       _mm256_loadu_ps (level[n])), fill8 (outputGain)));
        }

        // The last sample of an odd run, with the steps of pair in four lanes.
        void single (int n, int w)
        {
            write (n, w);

            const __m128 D = _mm_min_ps (_mm_max_ps (_mm_loadu_ps (delays[n]), fill4 (minimumDelay)), fill4 (maximumDelay));
            const __m128i i = _mm_cvttps_epi32 (D);
            __m128 t = _mm_sub_ps (D, _mm_cvtepi32_ps (i));
            if constexpr (numEars == 2)
                t = _mm_movelh_ps (t, _mm_setzero_ps());
            alignas (16) int base[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (base), _mm_and_si128 (_mm_sub_epi32 (_mm_set1_epi32 (w - 2), i), _mm_set1_epi32 (mask)));

            __m128 p0, p1, p2, p3;
            load (base, p0, p1, p2, p3);
            _MM_TRANSPOSE4_PS (p0, p1, p2, p3);
            // The transpose works in place and leaves the oldest points in p0 and the newest in
            // p3, hence the reversed arguments.
            const __m128 y = hermite<Four> (p3, p2, p1, p0, t);

            const __m128 one = fill4 (1.0f);
            const __m128 newDist = filter (y, _mm_sub_ps (one, _mm_loadu_ps (shadowPole[n])), _mm_sub_ps (one, _mm_loadu_ps (distancePole[n])));
            _mm_storeu_ps (ears[n], _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (gain[n]), newDist), _mm_loadu_ps (level[n])), fill4 (outputGain)));
        }
    };

    template <int numEars, int numWrites>
    void runEars (Run& r, int numSamples)
    {
        Ears<numEars, numWrites> ears (r);
        int w = r.writeIndex, n = 0;
        for (; n + 2 <= numSamples; n += 2)
        {
            // The pair may straddle the end of the line: with mask 7, w = 7 gives w1 = 0, and the
            // next pair starts at 1.
            const int w1 = (w + 1) & ears.mask;
            ears.pair (n, w, w1);
            w = (w1 + 1) & ears.mask;
        }
        if (n < numSamples)
        {
            ears.single (n, w);
            w = (w + 1) & ears.mask;
        }
        // The next run continues from these three; with numSamples 0 they go back unchanged.
        r.writeIndex = w;
        _mm_storeu_ps (r.shadow, ears.shadow);
        _mm_storeu_ps (r.dist, ears.dist);
    }
}

bool hasEightLanes() noexcept
{
    return __builtin_cpu_supports ("avx2");
}

void eightLanes (Run& run, int numSamples, int numEars) noexcept
{
    // Picks the template once per run, so the sample loop has no branches on the counts. An ear
    // count other than 4 runs as 2, and a write count other than 3 runs as 2.
    if (numEars == 4)
        run.numWrites == 3 ? runEars<4, 3> (run, numSamples) : runEars<4, 2> (run, numSamples);
    else
        run.numWrites == 3 ? runEars<2, 3> (run, numSamples) : runEars<2, 2> (run, numSamples);
}

} // namespace Tavi::EarKernel

#else

namespace Tavi::EarKernel
{
bool hasEightLanes() noexcept { return false; }
// Does nothing: ears, filter states and writeIndex stay as they were, so a caller has to check
// hasEightLanes first.
void eightLanes (Run&, int, int) noexcept {}
} // namespace Tavi::EarKernel

#endif
