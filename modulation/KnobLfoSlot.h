#pragma once

namespace Tavi
{

// The seven LFO-capable knobs; the same index selects the knob's Mutate lock.
enum class KnobSlot : int { Rate = 0, Radius, Depth, Doppler, Air, MonoBass, Mix };
constexpr int numKnobSlots = 7;

enum class LfoShape : int { Sine = 0, Triangle, Saw, SampleHold, SmoothRandom };

// Settings of one knob LFO.
struct KnobLfoSlot
{
    bool enabled = false;
    int shape = 0;       // LfoShape, 0..4
    int rate = 6;        // sync-rate index, 0..8
    float depth = 0.38f; // -1..1
    bool bipolar = true;

    bool operator== (const KnobLfoSlot&) const = default;
};

} // namespace Tavi
