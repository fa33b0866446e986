/*
 * Draws a random patch from one random source and writes it as plain parameter values and knob LFO
 * slots. The mode comes first because the rate range depends on it, and the old LFOs of unlocked
 * knobs are cleared before new ones go in. What a draw feeds depends on the branches taken before
 * it, so a changed lock shifts all later draws.
 */
#include "modulation/Mutator.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

void Mutator::mutate (bool notify)
{
    auto& r = random;
    const auto locked = [this] (KnobSlot s) { return locks[(size_t) s]; };
    const auto set = [this, notify] (const char* id, float plain) { parameters.setParameterPlain (id, plain, notify); };
    const auto onOff = [] (bool b) { return b ? 1.0f : 0.0f; };

    const auto m = modes[(size_t) r.nextInt ((int) modes.size())];
    const bool sync = r.nextFloat() < 0.78f;
    const bool dual = r.nextFloat() < 0.42f;
    const bool reverse = r.nextFloat() < 0.45f;
    const bool react = r.nextFloat() < 0.38f;

    set (ParamIDs::mode, (float) (int) m);
    set (ParamIDs::sync, onOff (sync));
    set (ParamIDs::dualMode, onOff (dual));
    set (ParamIDs::reverseDir, onOff (reverse));
    set (ParamIDs::reactOn, onOff (react));
    set (ParamIDs::bypass, 0.0f);

    if (! locked (KnobSlot::Rate))
    {
        // STEP draws indices 1 to 4, the other modes 3 to 8.
        const int rateIndex = m == MotionMode::step ? r.nextInt (4) + 1 : r.nextInt (6) + 3;
        set (ParamIDs::syncRate, (float) std::clamp (rateIndex, 0, numSyncRates - 1));
        // Both rates are written whatever sync drew. The power favours slow rates: a draw of 0.5
        // gives about 1.06 Hz in a range of 0.08 to 4.58.
        set (ParamIDs::freeHz, std::pow (r.nextFloat(), 2.2f) * 4.5f + 0.08f);
    }

    if (! locked (KnobSlot::Radius))
        set (ParamIDs::radius, r.nextFloat() * 0.54f + 0.42f);
    if (! locked (KnobSlot::Depth))
        set (ParamIDs::depth, r.nextFloat() * 0.52f + 0.45f);
    if (! locked (KnobSlot::Doppler))
        set (ParamIDs::doppler, r.nextFloat() * 0.54f + 0.06f);
    if (! locked (KnobSlot::Air))
        set (ParamIDs::air, r.nextFloat() * 0.58f + 0.14f);

    if (! locked (KnobSlot::MonoBass))
    {
        // The second draw happens only when the first is 0.18 or more, and gives 75 to 190 Hz.
        const float hz = r.nextFloat() < 0.18f ? 0.0f : r.nextFloat() * 115.0f + 75.0f;
        set (ParamIDs::monoBassHz, std::round (hz));
    }

    if (! locked (KnobSlot::Mix))
        set (ParamIDs::mix, r.nextFloat() * 0.35f + 0.65f);

    set (ParamIDs::manualX, (r.nextFloat() * 2.0f - 1.0f) * 0.18f);
    set (ParamIDs::manualY, r.nextFloat() * 0.3f + 0.5f);

    for (int slot = 0; slot < numKnobSlots; ++slot)
        if (! locks[(size_t) slot])
            lfos.resetSlot (slot);

    const int g = r.nextInt (100);
    // Of 100 values, 22 give two rounds, 33 one and 45 none.
    const int rounds = g < 22 ? 2 : (g < 55 ? 1 : 0);
    for (int round = 0; round < rounds; ++round)
    {
        // A locked knob uses up its round, and a second round on the same knob overwrites the
        // first.
        const auto slot = randomLfoSlots[(size_t) r.nextInt ((int) randomLfoSlots.size())];
        if (locked (slot))
            continue;

        const int shape = r.nextInt (5);
        const int rateOffset = r.nextInt (5);
        const float signDraw = r.nextFloat();
        const float depthDraw = r.nextFloat();

        // The magnitude is 0.2 to 0.58 and the sign has its own draw: a depth draw of 0.5 with a
        // sign draw of 0.7 gives -0.39.
        auto depth = depthDraw * 0.38f + 0.2f;
        if (signDraw >= 0.5f)
            depth = -depth;

        KnobLfoSlot lfo;
        lfo.enabled = true;
        lfo.shape = std::clamp (shape, 0, 4);
        lfo.rate = std::clamp (rateOffset + 4, 0, 8);
        lfo.depth = std::clamp (depth, -1.0f, 1.0f);
        lfo.bipolar = true;
        lfos.setSlot ((int) slot, lfo);
    }
}

} // namespace Tavi
