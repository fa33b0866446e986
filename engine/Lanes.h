#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define TAVI_LANES_SSE2 1
#else
 #define TAVI_LANES_SSE2 0
#endif

namespace Tavi::Lanes
{

// Four floats or two doubles worked on side by side (SSE2, or plain loops elsewhere). Each
// lane does exactly the arithmetic of the scalar code, so results are the same bit for bit.

#if TAVI_LANES_SSE2

struct Float4
{
    __m128 v;

    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Float4 fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    // Lanes 0 and 1 of a, lanes 2 and 3 of b.
    static Float4 lowHalfOf (Float4 a, Float4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
};

struct Double2
{
    __m128d v;

    static Double2 of (double a, double b) noexcept { return { _mm_setr_pd (a, b) }; }
    static Double2 fill (double x) noexcept { return { _mm_set1_pd (x) }; }
    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend Double2 min (Double2 a, Double2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
    friend Double2 max (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }

    // 2^n for lanes that hold an integer n that was rounded by adding `roundingMagic`:
    // the low bits of (n + magic) are n itself.
    static Double2 powerOfTwoFromRounded (Double2 nPlusMagic) noexcept
    {
        const __m128i bits = _mm_add_epi64 (_mm_castpd_si128 (nPlusMagic.v), _mm_set1_epi64x (1023));
        return { _mm_castsi128_pd (_mm_slli_epi64 (bits, 52)) };
    }
};

#else

struct Float4
{
    float v[4];

    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 fill (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = v[i]; }

    static Float4 lowHalfOf (Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }

    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
};

struct Double2
{
    double v[2];

    static Double2 of (double a, double b) noexcept { return { { a, b } }; }
    static Double2 fill (double x) noexcept { return { { x, x } }; }
    double first() const noexcept { return v[0]; }
    double second() const noexcept { return v[1]; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend Double2 min (Double2 a, Double2 b) noexcept { return { { b.v[0] < a.v[0] ? b.v[0] : a.v[0], b.v[1] < a.v[1] ? b.v[1] : a.v[1] } }; }
    friend Double2 max (Double2 a, Double2 b) noexcept { return { { b.v[0] > a.v[0] ? b.v[0] : a.v[0], b.v[1] > a.v[1] ? b.v[1] : a.v[1] } }; }

    static Double2 powerOfTwoFromRounded (Double2 nPlusMagic) noexcept
    {
        Double2 result;
        for (int i = 0; i < 2; ++i)
        {
            std::uint64_t bits;
            std::memcpy (&bits, &nPlusMagic.v[i], sizeof (bits));
            bits = (bits + 1023) << 52;
            std::memcpy (&result.v[i], &bits, sizeof (bits));
        }
        return result;
    }
};

#endif

} // namespace Tavi::Lanes
