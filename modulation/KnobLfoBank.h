#pragma once

#include "engine/EngineSettings.h"
#include "modulation/KnobLfoSlot.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Tavi
{

// Seven tempo-synced knob LFOs. Slot settings are written on the message thread and
// read once per block on the audio thread; each field is a relaxed atomic so a block
// may see a half-edited slot but never a torn value. The running state (phase, held
// and smoothed values, output) is written by the audio thread and by the resets, and
// read by the editor, so it is made of relaxed atomics too.
class KnobLfoBank
{
public:
    explicit KnobLfoBank (double sampleRate = 48000.0);

    void setSampleRate (double newSampleRate) noexcept; // the nearest supported rate
    double getSampleRate() const noexcept { return sampleRate; }

    // Audio thread, once per block.
    void advanceBlock (int numSamples, double bpm) noexcept;
    void applyToSnapshot (EngineSettings& settings) const noexcept;

    // Adds one slot's modulation to the snapshot value of its knob, over the knob's travel.
    static void applyOffset (EngineSettings& settings, KnobSlot slot, float offset) noexcept;

    void resetPhases() noexcept;
    void resetSlot (int slot) noexcept;

    KnobLfoSlot getSlot (int slot) const noexcept;
    void setSlot (int slot, const KnobLfoSlot& settings) noexcept; // clamps; a disabled slot's output becomes 0

    // Editor edits: each clamps its value and enables the slot.
    void setShape (int slot, int shape) noexcept;
    void setRate (int slot, int rateIndex) noexcept;
    void setDepth (int slot, float depth) noexcept;
    void setBipolar (int slot, bool bipolar) noexcept;
    void setEnabled (int slot, bool enabled) noexcept; // turning off zeroes the output

    float getOutput (int slot) const noexcept;
    double getPhase (int slot) const noexcept;

private:
    struct SharedSlot
    {
        std::atomic<bool> enabled { false };
        std::atomic<int> shape { 0 };
        std::atomic<int> rate { 6 };
        std::atomic<float> depth { 0.38f };
        std::atomic<bool> bipolar { true };
    };

    struct RunState
    {
        std::atomic<double> phase { 0.0 }; // 0 <= phase < 1
        std::atomic<float> held { 0.0f };
        std::atomic<float> smoothCurrent { 0.0f };
        std::atomic<float> smoothTarget { 0.0f };
        std::atomic<float> output { 0.0f }; // -1..1
    };

    static bool isSlot (int slot) noexcept { return slot >= 0 && slot < numKnobSlots; }
    float nextRandom() noexcept;
    float advanceSlot (int slot, double blockSeconds, double beatsPerSecond) noexcept; // an enabled slot

    double sampleRate = 48000.0;
    std::uint32_t randomState = 0x5a17c931u; // audio thread only; never reseeded
    std::array<SharedSlot, numKnobSlots> slots;
    std::array<RunState, numKnobSlots> run;
};

} // namespace Tavi
