/*
 * Runs tempo-synced oscillators, one per knob slot, and adds their outputs to a snapshot of the
 * engine settings. Once per block advanceBlock moves the enabled slots' phases and stores one
 * output per slot; applyToSnapshot, called after it, turns those outputs into knob movements, so
 * modulation is constant within a block. The setters clamp edits into shared slots that the next
 * block reads, while phases and held or smoothed values live in a separate running state.
 */
#include "modulation/KnobLfoBank.h"
#include "engine/SupportedSampleRate.h"
#include "engine/SyncRateTable.h"
#include "engine/Transport.h"
#include "params/ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    constexpr float twoPi = 6.2831855f;

    // At full depth a bipolar slot swings the knob by half its travel either way, and a unipolar
    // one pushes it up to 0.85 of the travel one way.
    constexpr float bipolarScale = 0.5f;
    constexpr float unipolarScale = 0.85f;

    // The smoothing coefficient of a SmoothRandom slot follows its phase increment.
    constexpr double smoothPerIncrement = 9.7;
    constexpr double minSmoothCoefficient = 0.002;
    constexpr double maxSmoothCoefficient = 0.35;

    // Linear congruential generator shared by all slots.
    constexpr std::uint32_t lcgMultiplier = 1664525u;
    constexpr std::uint32_t lcgIncrement = 1013904223u;
    constexpr float twoToMinus23 = 1.0f / 8388608.0f;

    constexpr int maxShape = (int) LfoShape::SmoothRandom;
    constexpr int maxRate = numSyncRates - 1;
    const KnobLfoSlot defaultSlot {};

    int clampShape (int shape) noexcept { return std::clamp (shape, 0, maxShape); }
    int clampRate (int rate) noexcept { return std::clamp (rate, 0, maxRate); }

    // std::clamp hands NaN back unchanged, and it would then reach the output and the knob, so NaN
    // becomes the default depth.
    float clampDepth (float depth) noexcept
    {
        return std::isnan (depth) ? defaultSlot.depth : std::clamp (depth, -1.0f, 1.0f);
    }

    float clampUnit (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

    // Starts at 0 and rises first, like the sine: 0.25 gives 1, 0.5 gives 0 and 0.75 gives -1. The
    // input must lie in 0..1.
    float triangle (double p) noexcept
    {
        if (p < 0.25)
            return (float) (4.0 * p);
        if (p < 0.75)
            return (float) (2.0 - 4.0 * p);
        return (float) (4.0 * p - 4.0);
    }

    // applyOffset's work, inlined into the block's loop.
    [[gnu::always_inline]] inline void offsetKnob (EngineSettings& settings, KnobSlot slot, float o) noexcept
    {
        // The offset moves the value by o of the knob's travel: over the parameter's range, through its skew.
        const auto& p = knobParameter (slot, settings.sync);
        switch (p.type)
        {
            case ParameterType::choice:
            {
                auto& index = settings.*(p.field.index);
                // The row's end is the last index. With end 8 and index 4, an offset of 0.3 gives
                // 0.5 + 0.3 = 0.8, then 6.4, which rounds to 6. Offsets under half a step leave
                // the index as it is.
                const float steps = p.end;
                const float n = clampUnit ((float) index * (1.0f / steps) + o);
                index = std::clamp ((int) std::lround (n * steps), 0, (int) steps);
                break;
            }
            case ParameterType::number:
            {
                auto& value = settings.*(p.field.number);
                const bool skewed = p.skew != 1.0f;
                const float span = p.end - p.start;
                // Clamped before the power, since a negative base with a fractional exponent gives
                // NaN. For a 0..100 range with skew 0.5, value 25 becomes 0.25, then 0.5 of the
                // travel; an offset of 0.25 makes 0.75, which the inverse power turns into 0.5625,
                // or 56.25.
                float n = clampUnit ((value - p.start) / span);
                if (skewed)
                    n = std::pow (n, p.skew);
                n = clampUnit (n + o);
                if (skewed)
                    n = std::pow (n, 1.0f / p.skew);
                value = n * span + p.start;
                break;
            }
            case ParameterType::toggle:
                break;
        }
    }
} // namespace

KnobLfoBank::KnobLfoBank (double sr) { setSampleRate (sr); }

void KnobLfoBank::setSampleRate (double sr) noexcept { sampleRate = SupportedSampleRate::nearestTo (sr); }

float KnobLfoBank::nextRandom() noexcept
{
    randomState = randomState * lcgMultiplier + lcgIncrement;
    // The top 24 bits fit a float exactly. Scaled, they run from 0 to just under 2, so the result
    // lies from -1 up to but not including 1.
    return (float) (randomState >> 8) * twoToMinus23 - 1.0f;
}

void KnobLfoBank::advanceBlock (int numSamples, double bpm) noexcept
{
    const double beatsPerSecond = std::clamp (bpm, Transport::minBpm, Transport::maxBpm) / 60.0;
    const double blockSeconds = (double) std::max (1, numSamples) / sampleRate;

    // A disabled slot's output is written 0 every block: a block that still saw the slot on could
    // have overwritten the 0 that setEnabled stored.
    for (int slot = 0; slot < numKnobSlots; ++slot)
        run[(size_t) slot].output.store (slots[(size_t) slot].enabled.load (relaxed) ? advanceSlot (slot, blockSeconds, beatsPerSecond)
                                                                                       : 0.0f,
                                         relaxed);
}

[[gnu::always_inline]] inline float KnobLfoBank::advanceSlot (int slot, double blockSeconds, double beatsPerSecond) noexcept
{
    const auto& s = slots[(size_t) slot];
    auto& r = run[(size_t) slot];

    const int shape = s.shape.load (relaxed);
    const float depth = s.depth.load (relaxed);
    const bool bipolar = s.bipolar.load (relaxed);

    // Cycles covered by this block: at 120 bpm, 480 samples at 48000 Hz last 0.01 s, so a rate of
    // one cycle per quarter adds 2 * 0.01 = 0.02.
    const double increment = cyclesPerQuarter (s.rate.load (relaxed)) * beatsPerSecond * blockSeconds;
    const double oldPhase = r.phase.load (relaxed);
    const double newPhase = oldPhase + increment;
    const bool wrapped = newPhase >= 1.0;
    // Using floor instead of subtracting 1 keeps the phase below 1 even when a block spans several
    // cycles: 2.3 becomes 0.3.
    const double p = wrapped ? newPhase - std::floor (newPhase) : newPhase; // 0 <= newPhase
    // A phase of exactly 0 is what resetPhases leaves, so the random shapes draw at once instead
    // of staying at 0 for a whole first cycle. Several wraps in one block still draw once.
    const bool freshValueDue = wrapped || oldPhase == 0.0;
    r.phase.store (p, relaxed);

    float y = 0.0f;
    switch (shape)
    {
        case (int) LfoShape::Sine:
            y = std::sin ((float) p * twoPi);
            break;
        case (int) LfoShape::Triangle:
            y = triangle (p);
            break;
        case (int) LfoShape::Saw:
            y = (float) (1.0 - 2.0 * p);
            break;
        case (int) LfoShape::SampleHold:
            if (freshValueDue)
                r.held.store (nextRandom(), relaxed);
            y = r.held.load (relaxed);
            break;
        default: // SmoothRandom
        {
            if (freshValueDue)
                r.smoothTarget.store (nextRandom(), relaxed);
            // Tying the step to the increment makes faster rates glide faster: 0.02 gives 0.194,
            // so from 0 toward 1 the value goes to 0.194, then about 0.35.
            const auto coefficient = (float) std::clamp (increment * smoothPerIncrement,
                                                         minSmoothCoefficient, maxSmoothCoefficient);
            const float current = r.smoothCurrent.load (relaxed);
            y = current + (r.smoothTarget.load (relaxed) - current) * coefficient;
            r.smoothCurrent.store (y, relaxed);
            break;
        }
    }

    // A unipolar wave is first moved from -1..1 to 0..1, so it pushes only in the direction of the
    // depth's sign.
    const float out = bipolar ? y * depth * bipolarScale
                              : (0.5f * y + 0.5f) * depth * unipolarScale;
    return std::clamp (out, -1.0f, 1.0f);
}

// Each call adds the offsets to whatever the snapshot holds, so it needs unmodulated settings
// every block; a second call on the same snapshot would add them twice.
void KnobLfoBank::applyToSnapshot (EngineSettings& settings) const noexcept
{
    for (int slot = 0; slot < numKnobSlots; ++slot)
        if (slots[(size_t) slot].enabled.load (relaxed))
            offsetKnob (settings, (KnobSlot) slot, run[(size_t) slot].output.load (relaxed));
}

void KnobLfoBank::applyOffset (EngineSettings& settings, KnobSlot slot, float o) noexcept
{
    offsetKnob (settings, slot, o);
}

void KnobLfoBank::resetPhases() noexcept
{
    for (auto& r : run)
    {
        r.phase.store (0.0, relaxed);
        r.held.store (0.0f, relaxed);
        r.smoothCurrent.store (0.0f, relaxed);
        r.smoothTarget.store (0.0f, relaxed);
        r.output.store (0.0f, relaxed);
    }
}

// The defaults have the slot off, so this also zeroes its output; the phase is kept.
void KnobLfoBank::resetSlot (int slot) noexcept
{
    setSlot (slot, defaultSlot);
}

KnobLfoSlot KnobLfoBank::getSlot (int slot) const noexcept
{
    if (! isSlot (slot))
        return defaultSlot;
    const auto& s = slots[(size_t) slot];
    return { s.enabled.load (relaxed), s.shape.load (relaxed), s.rate.load (relaxed),
             s.depth.load (relaxed), s.bipolar.load (relaxed) };
}

void KnobLfoBank::setSlot (int slot, const KnobLfoSlot& v) noexcept
{
    if (! isSlot (slot))
        return;
    auto& s = slots[(size_t) slot];
    s.shape.store (clampShape (v.shape), relaxed);
    s.rate.store (clampRate (v.rate), relaxed);
    s.depth.store (clampDepth (v.depth), relaxed);
    s.bipolar.store (v.bipolar, relaxed);
    setEnabled (slot, v.enabled);
}

void KnobLfoBank::setShape (int slot, int shape) noexcept
{
    if (! isSlot (slot))
        return;
    slots[(size_t) slot].shape.store (clampShape (shape), relaxed);
    setEnabled (slot, true);
}

void KnobLfoBank::setRate (int slot, int rateIndex) noexcept
{
    if (! isSlot (slot))
        return;
    slots[(size_t) slot].rate.store (clampRate (rateIndex), relaxed);
    setEnabled (slot, true);
}

void KnobLfoBank::setDepth (int slot, float depth) noexcept
{
    if (! isSlot (slot))
        return;
    slots[(size_t) slot].depth.store (clampDepth (depth), relaxed);
    setEnabled (slot, true);
}

void KnobLfoBank::setBipolar (int slot, bool bipolar) noexcept
{
    if (! isSlot (slot))
        return;
    slots[(size_t) slot].bipolar.store (bipolar, relaxed);
    setEnabled (slot, true);
}

// The phase stands still while a slot is off, so turning it on again resumes where it stopped.
void KnobLfoBank::setEnabled (int slot, bool enabled) noexcept
{
    if (! isSlot (slot))
        return;
    slots[(size_t) slot].enabled.store (enabled, relaxed);
    if (! enabled)
        run[(size_t) slot].output.store (0.0f, relaxed);
}

float KnobLfoBank::getOutput (int slot) const noexcept
{
    return isSlot (slot) ? run[(size_t) slot].output.load (relaxed) : 0.0f;
}

double KnobLfoBank::getPhase (int slot) const noexcept
{
    return isSlot (slot) ? run[(size_t) slot].phase.load (relaxed) : 0.0;
}

} // namespace Tavi
