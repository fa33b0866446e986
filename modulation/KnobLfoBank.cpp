#include "modulation/KnobLfoBank.h"

#include <algorithm>

namespace Tavi
{

// Placeholder storage until the LFO bank lands: slots are kept, outputs stay 0.

KnobLfoBank::KnobLfoBank (double sr) { setSampleRate (sr); }

void KnobLfoBank::setSampleRate (double sr) noexcept { sampleRate = sr > 8000.0 ? sr : 48000.0; }

void KnobLfoBank::advanceBlock (int, double) noexcept {}
void KnobLfoBank::applyToSnapshot (EngineSettings&) const noexcept {}
void KnobLfoBank::resetPhases() noexcept {}
void KnobLfoBank::resetSlot (int slot) noexcept { setSlot (slot, KnobLfoSlot {}); }

KnobLfoSlot KnobLfoBank::getSlot (int slot) const noexcept
{
    const auto& s = slots[(size_t) std::clamp (slot, 0, numKnobSlots - 1)];
    return { s.enabled.load (std::memory_order_relaxed), s.shape.load (std::memory_order_relaxed),
             s.rate.load (std::memory_order_relaxed), s.depth.load (std::memory_order_relaxed),
             s.bipolar.load (std::memory_order_relaxed) };
}

void KnobLfoBank::setSlot (int slot, const KnobLfoSlot& v) noexcept
{
    if (slot < 0 || slot >= numKnobSlots)
        return;
    auto& s = slots[(size_t) slot];
    s.shape = std::clamp (v.shape, 0, 4);
    s.rate = std::clamp (v.rate, 0, 8);
    s.depth = std::clamp (v.depth, -1.0f, 1.0f);
    s.bipolar = v.bipolar;
    s.enabled = v.enabled;
}

void KnobLfoBank::setShape (int, int) noexcept {}
void KnobLfoBank::setRate (int, int) noexcept {}
void KnobLfoBank::setDepth (int, float) noexcept {}
void KnobLfoBank::setBipolar (int, bool) noexcept {}
void KnobLfoBank::setEnabled (int, bool) noexcept {}
float KnobLfoBank::getOutput (int) const noexcept { return 0.0f; }
double KnobLfoBank::getPhase (int) const noexcept { return 0.0; }

} // namespace Tavi
