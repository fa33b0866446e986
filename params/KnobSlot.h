#pragma once

namespace Tavi
{

// The seven LFO-capable knobs; the same index selects the knob's LFO slot and its Mutate lock.
enum class KnobSlot : int { Rate = 0, Radius, Depth, Doppler, Air, MonoBass, Mix };
constexpr int numKnobSlots = 7;

} // namespace Tavi
