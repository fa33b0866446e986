#pragma once

#include "params/KnobSlot.h"

namespace Tavi
{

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
