#pragma once

#include "modulation/KnobLfoBank.h"
#include "modulation/KnobLocks.h"
#include "params/ParameterTable.h"
#include "params/ParameterWriter.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Tavi
{

// Mutate: a random new motion mode and switches, new values for the seven knobs, a new field
// position and sometimes one or two new knob LFOs. A locked knob keeps its value and its LFO.
// Message thread.
class Mutator
{
public:
    // The modes Mutate picks from, in draw order: every one but MANUAL.
    static constexpr std::array<MotionMode, 5> modes { MotionMode::orbit, MotionMode::figureEight, MotionMode::pendulum,
                                                       MotionMode::drift, MotionMode::step };

    // The knobs a random LFO may be added to, in draw order.
    static constexpr std::array<KnobSlot, 4> randomLfoSlots { KnobSlot::Radius, KnobSlot::Depth, KnobSlot::Doppler,
                                                              KnobSlot::Air };

    Mutator (ParameterWriter& writer, KnobLfoBank& bank, const KnobLocks& knobLocks, juce::Random& source) noexcept
        : parameters (writer), lfos (bank), locks (knobLocks), random (source)
    {
    }

    // One mutation; with notify every parameter change is a host-notified gesture. The order of
    // the draws is fixed, and a locked knob's draws are left out of it.
    void mutate (bool notify);

private:
    ParameterWriter& parameters;
    KnobLfoBank& lfos;
    const KnobLocks& locks;
    juce::Random& random;
};

} // namespace Tavi
