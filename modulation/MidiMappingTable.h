#pragma once

#include "modulation/MidiMapping.h"
#include "modulation/PublishedMappings.h"
#include "params/ParameterWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace Tavi
{

// MIDI learn and mapping table. processMidiBuffer runs on the audio thread and only records
// what it matched in lock-free pending sets; the message thread turns them into parameter
// changes and actions in dispatchPending. The entries and targets are shared under a spin lock
// that the audio thread only tries; what the editor polls is published lock-free (getView).
class MidiMappingTable
{
public:
    static constexpr int maxMappings = maxMidiMappings;
    using Entries = MidiMappingEntries;

    // What the audio thread left for the message thread since it last looked.
    struct Pending
    {
        std::uint32_t valueBits = 0; // bit (kind - 10)
        std::uint32_t triggers = 0;  // MidiTriggerBits
        std::array<float, numValueKinds> values {};
    };

    MidiMappingTable() = default;

    // Audio thread. One try of the lock, one clock read, no allocation.
    void processMidiBuffer (const juce::MidiBuffer& buffer) noexcept;
    void processMidiBuffer (const juce::MidiBuffer& buffer, std::uint32_t nowMs) noexcept;

    // Message thread, on a timer tick that saw MIDI activity: applies the pending values and
    // toggles through the writer and runs the triggered actions. True when anything was pending.
    bool dispatchPending (ParameterWriter& parameters);
    Pending takePending() noexcept;

    // The actions of the preset and Mutate triggers; an unset one is skipped.
    std::function<void()> onPreviousPreset, onNextPreset, onMutate;

    // Learning and editing, message thread.
    void armLearn (int kind, int sub);
    void disarmLearn(); // stops learning; the shown target stays
    void cancelLearn();
    void removeMappingsFor (int kind, int sub);
    void toggleInvertFor (int kind, int sub);
    void clearAllMappings();

    // What the editor polls, without the lock: the entries, targets and count as last written.
    PublishedMappings::View getView() const noexcept { return published.read(); }
    int countActiveMappings() const noexcept { return published.activeCount(); }
    bool hasAnyMapping() const noexcept { return countActiveMappings() > 0; }

    // Reads under the lock.
    Entries getEntriesCopy() const;
    std::optional<MidiMapping> findMappingFor (int kind, int sub) const; // the first active one
    MidiTarget getLearnTarget() const;
    MidiTarget getShownTarget() const;

    // The MidiMappings child of the plug-in state.
    juce::ValueTree writeMappingsTree() const;
    void readMappingsTree (const juce::ValueTree& tree);

    std::atomic<bool> mapModeActive { false };
    std::atomic<bool> learnArmed { false };

private:
    struct Message
    {
        int source = 0;
        int channel = 1;
        int number = 0;
        int raw = 0;
        float value = 0.0f;
    };

    static bool classify (const juce::MidiMessageMetadata& event, Message& out) noexcept;
    void learn (const Message& message) noexcept;
    void match (const Message& message, std::uint32_t nowMs) noexcept;
    void fireTrigger (const MidiMapping& mapping) noexcept;

    template <typename Fn>
    void forEachMappingOf (MidiTarget target, Fn&& fn)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        for (auto& e : entries)
            if (e.active && e.target() == target)
                fn (e);
        publish();
    }

    // Called by every writer of the entries or targets while it holds the lock.
    void publish() noexcept { published.publish (entries, learnTarget, shownTarget); }

    juce::SpinLock lock;
    Entries entries {};
    MidiTarget learnTarget;
    MidiTarget shownTarget;

    std::atomic<std::uint32_t> pendingTriggers { 0 };
    std::atomic<std::uint32_t> pendingValueBits { 0 };
    std::array<std::atomic<float>, numValueKinds> pendingValues {};

    PublishedMappings published;
};

} // namespace Tavi
