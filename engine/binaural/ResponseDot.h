#pragma once

#include "engine/Lanes.h"

namespace Tavi::ResponseDot
{

// Dot products of reversed responses with a stretch of input history, four lanes at a time
// with four accumulators each (the sums are latency-bound otherwise). Lengths are multiples of 16.

inline float horizontalSum (Lanes::Float4 v) noexcept
{
    alignas (16) float lanes[4];
    v.store (lanes);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

inline float one (const float* response, const float* history, int length) noexcept
{
    using Lanes::Float4;
    auto s0 = Float4::fill (0.0f), s1 = s0, s2 = s0, s3 = s0;
    for (int i = 0; i < length; i += 16)
    {
        s0 = s0 + Float4::load (response + i) * Float4::load (history + i);
        s1 = s1 + Float4::load (response + i + 4) * Float4::load (history + i + 4);
        s2 = s2 + Float4::load (response + i + 8) * Float4::load (history + i + 8);
        s3 = s3 + Float4::load (response + i + 12) * Float4::load (history + i + 12);
    }
    return horizontalSum ((s0 + s1) + (s2 + s3));
}

// Two responses against the same history, each history load used twice.
struct Pair
{
    float a, b;
};

inline Pair two (const float* responseA, const float* responseB, const float* history, int length) noexcept
{
    using Lanes::Float4;
    auto a0 = Float4::fill (0.0f), a1 = a0, b0 = a0, b1 = a0;
    for (int i = 0; i < length; i += 8)
    {
        const auto x0 = Float4::load (history + i), x1 = Float4::load (history + i + 4);
        a0 = a0 + Float4::load (responseA + i) * x0;
        a1 = a1 + Float4::load (responseA + i + 4) * x1;
        b0 = b0 + Float4::load (responseB + i) * x0;
        b1 = b1 + Float4::load (responseB + i + 4) * x1;
    }
    return { horizontalSum (a0 + a1), horizontalSum (b0 + b1) };
}

} // namespace Tavi::ResponseDot
