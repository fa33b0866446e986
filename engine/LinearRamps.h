#pragma once

#include "engine/Lanes.h"

#include <cmath>

namespace Tavi
{

// Four linear ramps of one length, side by side, with the semantics of the framework's
// linear juce::SmoothedValue<float> in each lane: a new target starts a straight ramp from
// the current value that arrives after the ramp's number of samples (the step is
// (target - current) / steps, the last step lands exactly on the target); setting the
// target a lane already has does nothing; with a length of 0 the value jumps.
class LinearRamps4
{
public:
    // Where the lanes are: a caller may keep a copy in a local through a run of samples
    // (next (state, ...)), so that it stays in registers, and give it back after.
    struct State
    {
#if TAVI_LANES_SSE2
        __m128 current = _mm_setzero_ps(), target = _mm_setzero_ps(), step = _mm_setzero_ps();
        __m128i countdown = _mm_setzero_si128();
#else
        float current[4] {}, target[4] {}, step[4] {};
        int countdown[4] {};
#endif
    };

    State state;

    // Ramp length floor(sampleRate * seconds); snaps every lane to its target.
    void reset (double sampleRate, double seconds) noexcept
    {
        steps = static_cast<int> (std::floor (seconds * sampleRate));
#if TAVI_LANES_SSE2
        stepCount = _mm_set1_epi32 (steps);
        stepCountLessOne = _mm_set1_epi32 (steps - 1);
        allStartMask[0] = steps >= 2 ? 0x3 : -1;
        allStartMask[1] = steps >= 2 ? 0xf : -1;
        stepsAsFloat = _mm_set1_ps (static_cast<float> (steps));
        state.current = state.target;
        state.countdown = _mm_setzero_si128();
#else
        for (int i = 0; i < 4; ++i)
        {
            state.current[i] = state.target[i];
            state.countdown[i] = 0;
        }
#endif
    }

    // Every lane jumps to the given values.
    void jumpTo (Lanes::Float4 values) noexcept
    {
#if TAVI_LANES_SSE2
        state.current = state.target = values.v;
        state.countdown = _mm_setzero_si128();
#else
        values.store (state.current);
        values.store (state.target);
        for (auto& c : state.countdown)
            c = 0;
#endif
    }

    // Lanes 2 and 3 jump to the given values (lanes 0 and 1 are left alone).
    void jumpUpperLanes (Lanes::Float4 values) noexcept
    {
#if TAVI_LANES_SSE2
        const __m128 upper = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, -1, -1));
        state.current = select (upper, values.v, state.current);
        state.target = select (upper, values.v, state.target);
        state.countdown = _mm_and_si128 (state.countdown, _mm_setr_epi32 (-1, -1, 0, 0));
#else
        float in[4];
        values.store (in);
        for (int i = 2; i < 4; ++i)
        {
            state.current[i] = state.target[i] = in[i];
            state.countdown[i] = 0;
        }
#endif
    }

    // Sets new targets in the lanes of `enabled` (lanes 0 ... enabled - 1) and moves those
    // lanes one sample on; returns the four current values.
    template <int enabled>
    Lanes::Float4 next (Lanes::Float4 newTargets) noexcept
    {
        return next<enabled> (state, newTargets);
    }

    // The same for lanes held in another place (a copy of state).
    template <int enabled>
    Lanes::Float4 next (State& s, Lanes::Float4 newTargets) const noexcept
    {
        static_assert (enabled == 2 || enabled == 4);
#if TAVI_LANES_SSE2
        const __m128 laneOn = enabled == 4 ? _mm_castsi128_ps (_mm_set1_epi32 (-1))
                                           : _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
        __m128 cur = s.current, tgt = s.target, stp = s.step;
        __m128i cnt = s.countdown;

        const __m128 changed = _mm_and_ps (_mm_cmpneq_ps (newTargets.v, tgt), laneOn);
        const int changedLanes = _mm_movemask_ps (changed);

        // The common cases: every lane has a new target (a moving source), so each starts a
        // ramp and takes its first step; or the lanes without one rest at their targets and
        // stay there (two enabled lanes take this path for both).
        constexpr int allLanes = enabled == 4 ? 0xf : 0x3;
        const int startMask = allStartMask[enabled == 4 ? 1 : 0];
        if (enabled == 4 && changedLanes == startMask)
        {
            const __m128 first = _mm_div_ps (_mm_sub_ps (newTargets.v, cur), stepsAsFloat);
            s.step = first;
            s.target = newTargets.v;
            s.countdown = stepCountLessOne;
            s.current = _mm_add_ps (cur, first);
            return { s.current };
        }
        const int restingLanes = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (cnt, _mm_setzero_si128())));
        if (((changedLanes | restingLanes) & allLanes) == startMask)
        {
            if (changedLanes == 0)
                return { cur };
            const __m128 first = _mm_div_ps (_mm_sub_ps (newTargets.v, cur), stepsAsFloat);
            s.step = select (changed, first, stp);
            s.target = select (changed, newTargets.v, tgt);
            s.countdown = select (_mm_castps_si128 (changed), stepCountLessOne, cnt);
            s.current = select (changed, _mm_add_ps (cur, first), cur);
            return { s.current };
        }

        if (steps <= 0)
        {
            cur = select (changed, newTargets.v, cur);
            tgt = cur;
        }
        else
        {
            tgt = select (changed, newTargets.v, tgt);
            cnt = select (_mm_castps_si128 (changed), stepCount, cnt);
            stp = select (changed, _mm_div_ps (_mm_sub_ps (tgt, cur), stepsAsFloat), stp);
        }

        const __m128i zero = _mm_setzero_si128();
        const __m128i moving = _mm_and_si128 (_mm_cmpgt_epi32 (cnt, zero), _mm_castps_si128 (laneOn));
        cnt = _mm_add_epi32 (cnt, moving); // moving lanes are -1
        const __m128 stillMoving = _mm_castsi128_ps (_mm_cmpgt_epi32 (cnt, zero));
        const __m128 stepped = select (stillMoving, _mm_add_ps (cur, stp), tgt);
        cur = select (_mm_castsi128_ps (moving), stepped, cur);

        s.current = cur;
        s.target = tgt;
        s.step = stp;
        s.countdown = cnt;
        return { cur };
#else
        float in[4];
        newTargets.store (in);
        for (int i = 0; i < enabled; ++i)
        {
            if (in[i] != s.target[i])
            {
                if (steps <= 0)
                {
                    s.current[i] = s.target[i] = in[i];
                    s.countdown[i] = 0;
                }
                else
                {
                    s.target[i] = in[i];
                    s.countdown[i] = steps;
                    s.step[i] = (s.target[i] - s.current[i]) / static_cast<float> (steps);
                }
            }
            if (s.countdown[i] > 0)
                s.current[i] = --s.countdown[i] > 0 ? s.current[i] + s.step[i] : s.target[i];
        }
        return Lanes::Float4::load (s.current);
#endif
    }

private:
#if TAVI_LANES_SSE2
    static __m128 select (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
    static __m128i select (__m128i mask, __m128i a, __m128i b) noexcept { return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b)); }

    __m128i stepCount = _mm_setzero_si128(), stepCountLessOne = _mm_setzero_si128();
    __m128 stepsAsFloat = _mm_setzero_ps();
    int allStartMask[2] { -1, -1 }; // the changed-lane masks of the all-start path (-1: ramps too short for it)
#endif
    int steps = 0;
};

} // namespace Tavi
