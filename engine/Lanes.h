/*
 * Wraps four floats or two doubles in small value types whose arithmetic runs lane by lane, with
 * one interface over two implementations: SSE2 registers or plain arrays, chosen at compile time.
 * Values enter through load, fill or of, pass through operators and mask-driven selection, and
 * leave through store. A Float4 can be widened into two Double2 halves for more precision and
 * narrowed back with toFloats. The power-of-two and odd-lane helpers read raw floating-point bits,
 * so they depend on the caller having first added the rounding constant. Shared callers such as
 * FastMath need both implementations to offer the functions they use.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 // Set to 1 or 0 rather than left undefined, so a plain #if can test it. LinearRamps4 tests it
 // too, to choose between registers and arrays for its state.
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
    // Public because LinearRamps4 applies its own intrinsics to it. Lane 0 is the lowest element
    // of the register.
    __m128 v;

    // The unaligned load lets p point at any float, but four floats must be readable there.
    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Float4 fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    // The "r" form of the intrinsic takes its arguments in memory order, so a becomes lane 0;
    // _mm_set_ps would reverse the lanes.
    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    // Lanes 0 and 1 of a, lanes 2 and 3 of b.
    static Float4 lowHalfOf (Float4 a, Float4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    // Flips the sign bit instead of subtracting from zero, because 0 - 0 would give +0 where the
    // scalar -x gives -0.
    friend Float4 operator- (Float4 a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }
    friend Float4 sqrt (Float4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
    // -0.0f has only the sign bit set, so and-not clears that bit and keeps the rest.
    friend Float4 abs (Float4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    // Operand order matters: where either lane is NaN the instruction returns b's lane. In
    // FastMath::exp2, min (x, 126) therefore turns a NaN x into 126.
    friend Float4 min (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    friend Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

    // Whether any lane of a is above b's (false for NaN).
    static bool anyGreater (Float4 a, Float4 b) noexcept { return _mm_movemask_ps (_mm_cmpgt_ps (a.v, b.v)) != 0; }
    // Whether every lane of a is above b's (false for NaN).
    static bool allGreater (Float4 a, Float4 b) noexcept { return _mm_movemask_ps (_mm_cmpgt_ps (a.v, b.v)) == 0xf; }
    float largestLane() const noexcept
    {
        // Folds the upper pair onto the lower one, then compares the two survivors: lanes 1, 5, 3,
        // 2 give max (1, 3) = 3 and max (5, 2) = 5, and the last step returns 5.
        const __m128 m = _mm_max_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_max_ss (m, _mm_shuffle_ps (m, m, 1)));
    }

    // Lane by lane: a where a > b (or a < b), else ifNot.
    static Float4 whereGreater (Float4 a, Float4 b, Float4 then, Float4 ifNot) noexcept { return select (_mm_cmpgt_ps (a.v, b.v), then, ifNot); }
    static Float4 whereLess (Float4 a, Float4 b, Float4 then, Float4 ifNot) noexcept { return select (_mm_cmplt_ps (a.v, b.v), then, ifNot); }

    // Four groups of four lanes turned into four groups of lane 0, 1, 2 and 3 of each.
    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

    // 2^n for lanes that hold an integer n (|n| <= 126) rounded by adding `roundingMagic`
    // (1.5 * 2^23): the low bits of (n + magic) are n + 2^22.
    static constexpr float roundingMagic = 12582912.0f;
    static Float4 powerOfTwoFromRounded (Float4 nPlusMagic) noexcept
    {
        // Between 2^23 and 2^24 neighbouring floats are exactly 1 apart, so subtracting the bit
        // patterns as integers gives n itself, negative values included.
        const __m128i n = _mm_sub_epi32 (_mm_castps_si128 (nPlusMagic.v), _mm_castps_si128 (_mm_set1_ps (roundingMagic)));
        // Adding the bias 127 and shifting by 23 puts n in the exponent field with a zero
        // mantissa. For n = 3 this is 130 << 23, the bits of 8.0f. Beyond the stated range the sum
        // could leave the exponents of normal numbers.
        return { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)) };
    }

private:
    // Each mask lane must be all ones or all zeros, as the comparisons produce; a partial mask
    // would mix bits of both values. SSE2 has no blend instruction, hence the and / and-not / or.
    static Float4 select (__m128 mask, Float4 then, Float4 ifNot) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask, then.v), _mm_andnot_ps (mask, ifNot.v)) };
    }
};

// Two doubles side by side, used where float precision is not enough. One Float4 fills two of
// these, through lowHalf and highHalf.
struct Double2
{
    __m128d v;

    static Double2 of (double a, double b) noexcept { return { _mm_setr_pd (a, b) }; }
    static Double2 fill (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Double2 load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    // (a's lane 1, a's lane 0) and (a's lane 0, b's lane 0).
    static Double2 swapped (Double2 a) noexcept { return { _mm_shuffle_pd (a.v, a.v, 1) }; }
    static Double2 firstOfEach (Double2 a, Double2 b) noexcept { return { _mm_unpacklo_pd (a.v, b.v) }; }
    // Loads just eight bytes, so p needs only two readable floats; a full _mm_loadu_ps would read
    // two more past them.
    static Double2 ofFloats (const float* p) noexcept { return { _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)))) }; }
    static Double2 lowHalf (Float4 x) noexcept { return { _mm_cvtps_pd (x.v) }; }
    // The conversion widens only the two lowest floats, so lanes 2 and 3 are moved down first.
    static Double2 highHalf (Float4 x) noexcept { return { _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) }; }
    // Lanes narrowed to float: low's in lanes 0 and 1, high's in lanes 2 and 3.
    static Float4 toFloats (Double2 low, Double2 high) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v)) }; }
    // Writes exactly two floats and leaves whatever follows them in memory untouched.
    void storeFloats (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), _mm_cvtpd_ps (v)); }
    // The lanes rounded to float precision (with instructions: GCC 12 drops a plain
    // double -> float -> double round trip that feeds a vector of doubles).
    Double2 roundedToFloat() const noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (v)) }; }
    double first() const noexcept { return _mm_cvtsd_f64 (v); }
    double second() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend Double2 min (Double2 a, Double2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
    friend Double2 max (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }

    // Lane by lane: then where a > b, else ifNot.
    static Double2 whereGreater (Double2 a, Double2 b, Double2 then, Double2 ifNot) noexcept
    {
        // The comparison is strict and fails for NaN, so equal or NaN lanes take ifNot.
        const __m128d mask = _mm_cmpgt_pd (a.v, b.v);
        return { _mm_or_pd (_mm_and_pd (mask, then.v), _mm_andnot_pd (mask, ifNot.v)) };
    }

    static bool anyGreater (Double2 a, Double2 b) noexcept { return _mm_movemask_pd (_mm_cmpgt_pd (a.v, b.v)) != 0; }

    // 2^n for lanes that hold an integer n that was rounded by adding `roundingMagic`:
    // the low bits of (n + magic) are n itself.
    static Double2 powerOfTwoFromRounded (Double2 nPlusMagic) noexcept
    {
        // Adding 1023 applies the exponent bias, and the shift by 52 pushes out the constant's own
        // upper bits, so they need no subtraction. For n = -1 the low bits become 1022, which as
        // an exponent is 0.5. n must lie in [-1022, 1023] to give a normal number.
        const __m128i bits = _mm_add_epi64 (_mm_castpd_si128 (nPlusMagic.v), _mm_set1_epi64x (1023));
        return { _mm_castsi128_pd (_mm_slli_epi64 (bits, 52)) };
    }

    // value negated in the lanes whose integer n, rounded by adding `roundingMagic`, is odd
    // (the lowest bit of n + magic is n's).
    static Double2 negatedWhereOdd (Double2 value, Double2 nPlusMagic) noexcept
    {
        // The shift by 63 leaves only the lowest bit, now in the sign position, and the xor flips
        // the sign where it is set. Two's complement makes this work for negative n too: -3 ends
        // in a 1 bit.
        return { _mm_xor_pd (value.v, _mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (nPlusMagic.v), 63))) };
    }
};

#else

// The array form of Float4, with the same function names and lane order as the register form.
struct Float4
{
    float v[4];

    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 fill (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store (float* p) const noexcept { for (int i = 0; i < 4; ++i) p[i] = v[i]; }

    static Float4 lowHalfOf (Float4 a, Float4 b) noexcept { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }

    // Applies op to matching lanes. Operations on one operand, such as sqrt and abs, pass a twice
    // and ignore the second argument.
    template <typename Op>
    static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }
    friend Float4 operator- (Float4 a) noexcept { return { { -a.v[0], -a.v[1], -a.v[2], -a.v[3] } }; }
    friend Float4 sqrt (Float4 a) noexcept { return each (a, a, [] (float x, float) { return std::sqrt (x); }); }
    friend Float4 abs (Float4 a) noexcept { return each (a, a, [] (float x, float) { return std::abs (x); }); }
    // Written as x < y ? x : y, not std::min, so that a NaN on either side yields y, as the SSE2
    // instruction does.
    friend Float4 min (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    friend Float4 max (Float4 a, Float4 b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? x : y; }); }

    static Float4 whereGreater (Float4 a, Float4 b, Float4 then, Float4 ifNot) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = a.v[i] > b.v[i] ? then.v[i] : ifNot.v[i];
        return r;
    }

    // a < b is the same test as b > a, so swapping the operands keeps equal and NaN lanes on
    // ifNot.
    static Float4 whereLess (Float4 a, Float4 b, Float4 then, Float4 ifNot) noexcept { return whereGreater (b, a, then, ifNot); }

    static bool anyGreater (Float4 a, Float4 b) noexcept { return a.v[0] > b.v[0] || a.v[1] > b.v[1] || a.v[2] > b.v[2] || a.v[3] > b.v[3]; }
    static bool allGreater (Float4 a, Float4 b) noexcept { return a.v[0] > b.v[0] && a.v[1] > b.v[1] && a.v[2] > b.v[2] && a.v[3] > b.v[3]; }
    float largestLane() const noexcept { return std::max ({ v[0], v[1], v[2], v[3] }); }

    static constexpr float roundingMagic = 12582912.0f;
    static Float4 powerOfTwoFromRounded (Float4 nPlusMagic) noexcept
    {
        Float4 result;
        for (int i = 0; i < 4; ++i)
        {
            // The float subtraction is exact here, so the cast to an integer drops no fraction.
            const auto n = static_cast<std::int32_t> (nPlusMagic.v[i] - roundingMagic);
            // Converted to unsigned before the shift, so that no signed value is shifted into its
            // sign bit. For n = -2 this is 125 << 23, the bits of 0.25f.
            const auto bits = static_cast<std::uint32_t> (n + 127) << 23;
            // Copies the bits, as reading an integer through a float pointer would break the
            // aliasing rules.
            std::memcpy (&result.v[i], &bits, sizeof (bits));
        }
        return result;
    }

    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        // The references are both input and output, so the rows are copied first; otherwise
        // writing a would destroy lanes that b, c and d still need.
        const Float4 in[4] { a, b, c, d };
        Float4* out[4] { &a, &b, &c, &d };
        for (int row = 0; row < 4; ++row)
            for (int lane = 0; lane < 4; ++lane)
                out[row]->v[lane] = in[lane].v[row];
    }
};

struct Double2
{
    double v[2];

    static Double2 of (double a, double b) noexcept { return { { a, b } }; }
    static Double2 fill (double x) noexcept { return { { x, x } }; }
    static Double2 load (const double* p) noexcept { return { { p[0], p[1] } }; }
    void store (double* p) const noexcept { p[0] = v[0]; p[1] = v[1]; }
    static Double2 swapped (Double2 a) noexcept { return { { a.v[1], a.v[0] } }; }
    static Double2 firstOfEach (Double2 a, Double2 b) noexcept { return { { a.v[0], b.v[0] } }; }
    static Double2 ofFloats (const float* p) noexcept { return { { p[0], p[1] } }; }
    static Double2 lowHalf (Float4 x) noexcept { return { { x.v[0], x.v[1] } }; }
    static Double2 highHalf (Float4 x) noexcept { return { { x.v[2], x.v[3] } }; }
    static Float4 toFloats (Double2 low, Double2 high) noexcept
    {
        return { { static_cast<float> (low.v[0]), static_cast<float> (low.v[1]), static_cast<float> (high.v[0]), static_cast<float> (high.v[1]) } };
    }
    void storeFloats (float* p) const noexcept { p[0] = static_cast<float> (v[0]); p[1] = static_cast<float> (v[1]); }
    Double2 roundedToFloat() const noexcept
    {
        // The casts do the rounding: each lane is narrowed to float and then widened again to fill
        // the double result.
        return { { static_cast<float> (v[0]), static_cast<float> (v[1]) } };
    }
    double first() const noexcept { return v[0]; }
    double second() const noexcept { return v[1]; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend Double2 min (Double2 a, Double2 b) noexcept { return { { b.v[0] < a.v[0] ? b.v[0] : a.v[0], b.v[1] < a.v[1] ? b.v[1] : a.v[1] } }; }
    friend Double2 max (Double2 a, Double2 b) noexcept { return { { b.v[0] > a.v[0] ? b.v[0] : a.v[0], b.v[1] > a.v[1] ? b.v[1] : a.v[1] } }; }

    static Double2 whereGreater (Double2 a, Double2 b, Double2 then, Double2 ifNot) noexcept
    {
        return { { a.v[0] > b.v[0] ? then.v[0] : ifNot.v[0], a.v[1] > b.v[1] ? then.v[1] : ifNot.v[1] } };
    }

    static bool anyGreater (Double2 a, Double2 b) noexcept { return a.v[0] > b.v[0] || a.v[1] > b.v[1]; }

    static Double2 powerOfTwoFromRounded (Double2 nPlusMagic) noexcept
    {
        Double2 result;
        for (int i = 0; i < 2; ++i)
        {
            std::uint64_t bits;
            std::memcpy (&bits, &nPlusMagic.v[i], sizeof (bits));
            // Unsigned arithmetic lets the upper bits fall away without overflow. For n = 3 the
            // low bits become 1026, the exponent of 8.0.
            bits = (bits + 1023) << 52;
            std::memcpy (&result.v[i], &bits, sizeof (bits));
        }
        return result;
    }

    static Double2 negatedWhereOdd (Double2 value, Double2 nPlusMagic) noexcept
    {
        Double2 result;
        for (int i = 0; i < 2; ++i)
        {
            std::uint64_t bits;
            std::memcpy (&bits, &nPlusMagic.v[i], sizeof (bits));
            // The rounding constant is even in its last place, so this bit is set exactly when n
            // is odd.
            result.v[i] = (bits & 1) != 0 ? -value.v[i] : value.v[i];
        }
        return result;
    }
};

#endif

} // namespace Tavi::Lanes
