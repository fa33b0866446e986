/*
 * Matches incoming MIDI against a table of mappings and turns the hits into parameter changes and
 * actions. processMidiBuffer decodes each event and either binds it to the target being learned or
 * matches it, leaving results in atomic pending bits and values. dispatchPending later collects
 * these and does the actual parameter writes and callbacks, so the MIDI side does neither. A spin
 * lock guards the table and the learn target: the MIDI side only tries it, while the editing
 * methods wait for it.
 */
#include "modulation/MidiMappingTable.h"

#include <algorithm>

namespace Tavi
{

namespace
{
    // A controller counts as pressed in the upper half of 0..127. The pitch-bend threshold lies
    // well above the wheel's centre of 8192, so a wheel at rest does not reach it.
    constexpr int triggerThresholdCc = 64;
    constexpr int triggerThresholdPitchBend = 12000;
    constexpr std::uint32_t debounceMs = 55;
    constexpr std::uint32_t debouncePitchBendMs = 70;
    // Trigger bit by kind 0..9; Mode shifts its bit by the mode index.
    constexpr std::array<std::uint32_t, firstValueKind> triggerBitsByKind {
        0u, MidiTriggerBits::previousPreset, MidiTriggerBits::nextPreset, MidiTriggerBits::mutate,
        MidiTriggerBits::bypassToggle, MidiTriggerBits::firstMode, MidiTriggerBits::syncToggle,
        MidiTriggerBits::dualToggle, MidiTriggerBits::directionToggle, MidiTriggerBits::reactToggle
    };

    // Returns 0 for kind None, for value kinds and for a mode index out of range, so a bad mapping
    // cannot set another trigger's bit. Mode index 1 gives 0x10 << 1 = 0x20.
    std::uint32_t triggerBitFor (const MidiMapping& m) noexcept
    {
        if (! juce::isPositiveAndBelow (m.kind, firstValueKind))
            return 0u;
        if (m.kind == (int) MidiTargetKind::Mode)
            return juce::isPositiveAndBelow (m.sub, numMotionModes) ? MidiTriggerBits::firstMode << m.sub : 0u;
        return triggerBitsByKind[(size_t) m.kind];
    }

    // Calling an empty std::function throws, so a callback that was not set is skipped.
    void run (const std::function<void()>& action)
    {
        if (action)
            action();
    }
} // namespace

//==============================================================================
bool MidiMappingTable::classify (const juce::MidiMessageMetadata& event, Message& out) noexcept
{
    // Read from the raw bytes: building a juce::MidiMessage would allocate for a long SysEx.
    if (event.numBytes < 3 || event.data == nullptr)
        return false;

    const auto status = event.data[0];
    const int data1 = event.data[1] & 0x7f;
    const int data2 = event.data[2] & 0x7f;
    out.channel = (status & 0x0f) + 1;

    // The high four bits give the message type; the low four are the channel, counted from 0 in
    // MIDI and from 1 here.
    switch (status & 0xf0)
    {
        case 0xb0:
            out = { (int) MidiSource::Controller, out.channel, data1, data2, (float) data2 / 127.0f };
            return true;
        case 0x90:
            // By the MIDI standard a note-on with velocity 0 is a note-off, so it must not act as
            // a press.
            if (data2 == 0)
                return false;
            out = { (int) MidiSource::Note, out.channel, data1, data2, (float) data2 / 127.0f };
            return true;
        case 0xe0:
        {
            // The low seven bits arrive first: bytes 0 and 64 give 64 << 7 = 8192, the centre,
            // which scales to about 0.5.
            const int wheel = data1 | (data2 << 7);
            out = { (int) MidiSource::PitchBend, out.channel, 0, wheel, (float) wheel / 16383.0f };
            return true;
        }
        default:
            return false;
    }
}

void MidiMappingTable::processMidiBuffer (const juce::MidiBuffer& buffer) noexcept
{
    if (buffer.isEmpty())
        return;
    processMidiBuffer (buffer, juce::Time::getMillisecondCounter());
}

void MidiMappingTable::processMidiBuffer (const juce::MidiBuffer& buffer, std::uint32_t nowMs) noexcept
{
    if (buffer.isEmpty())
        return;

    // The MIDI side must not wait for an edit to finish. If the lock is taken, this buffer's
    // events are dropped, not kept for later.
    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
        return;

    for (const auto event : buffer)
    {
        Message message;
        if (! classify (event, message))
            continue;

        // Tested per event: learn disarms itself, so the first usable message is bound without
        // driving anything, and the rest of the buffer is matched as usual.
        if (learnArmed.load() && learnTarget.kind != 0)
            learn (message);
        else
            match (message, nowMs);
    }
}

// Runs with the lock held. A target that already has a mapping is rebound in place and keeps its
// invert flag; otherwise the first free entry is used, and a full table gains nothing. The scan
// goes on past a free entry because removals leave gaps, so the existing mapping may come later.
void MidiMappingTable::learn (const Message& message) noexcept
{
    MidiMapping* firstFree = nullptr;
    MidiMapping* existing = nullptr;

    for (auto& e : entries)
    {
        if (! e.active)
        {
            if (firstFree == nullptr)
                firstFree = &e;
        }
        else if (e.target() == learnTarget)
        {
            existing = &e;
            break;
        }
    }

    if (existing != nullptr)
    {
        existing->source = message.source;
        // Channel 0 makes the learned mapping respond on every channel.
        existing->channel = 0;
        existing->number = message.number;
        // With -1 as the last value, the next message at or above the threshold counts as a rising
        // edge.
        existing->lastValue = -1;
    }
    else if (firstFree != nullptr)
    {
        *firstFree = { true, message.source, 0, message.number, false, learnTarget.kind, learnTarget.sub, -1, 0 };
    }

    learnArmed = false;
    learnTarget = {};
    publish();
    pendingTriggers.fetch_or (MidiTriggerBits::learned, std::memory_order_release);
}

// Does not stop at the first hit, so one message can drive several mappings. Value targets need no
// edge or delay; triggers need both, except that notes have no edge to test.
void MidiMappingTable::match (const Message& message, std::uint32_t nowMs) noexcept
{
    for (auto& e : entries)
    {
        if (! e.active || e.source != message.source)
            continue;
        if (e.channel > 0 && e.channel != message.channel)
            continue;
        if (message.source != (int) MidiSource::PitchBend && e.number != message.number)
            continue;

        if (isValueKind (e.kind))
        {
            const auto v = juce::jlimit (0.0f, 1.0f, e.invert ? 1.0f - message.value : message.value);
            const int index = e.kind - firstValueKind;
            // The value is stored before its bit is released, so whoever acquires the bit sees
            // this value or a newer one. Setting the bit first could hand over a stale value.
            // Between two collections the latest value wins.
            pendingValues[(size_t) index].store (v, std::memory_order_relaxed);
            pendingValueBits.fetch_or (1u << index, std::memory_order_release);
            continue;
        }

        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
        // 10 gives 26.
        const std::uint32_t elapsed = nowMs - e.lastTriggerMs;
        bool fires = false;
        switch ((MidiSource) message.source)
        {
            case MidiSource::Note:
                fires = elapsed > debounceMs;
                break;
            case MidiSource::Controller:
                // Going from 30 to 100 fires, but 100 to 110 does not; the controller must drop
                // below 64 first. The last value is updated even when nothing fires, so the next
                // message is compared with this one.
                fires = message.raw >= triggerThresholdCc && e.lastValue < triggerThresholdCc && elapsed > debounceMs;
                e.lastValue = message.raw;
                break;
            case MidiSource::PitchBend:
                fires = message.raw >= triggerThresholdPitchBend && e.lastValue < triggerThresholdPitchBend
                     && elapsed > debouncePitchBendMs;
                e.lastValue = message.raw;
                break;
        }

        if (fires)
        {
            e.lastTriggerMs = nowMs;
            fireTrigger (e);
        }
    }
}

// Triggers are bits, not counts: the same one fired twice before dispatchPending runs acts once.
void MidiMappingTable::fireTrigger (const MidiMapping& mapping) noexcept
{
    if (const auto bit = triggerBitFor (mapping); bit != 0)
        pendingTriggers.fetch_or (bit, std::memory_order_release);
}

//==============================================================================
MidiMappingTable::Pending MidiMappingTable::takePending() noexcept
{
    Pending p;
    // The exchange clears the bits while reading them, so a change arriving afterwards sets its
    // bit again and is delivered by the next call.
    p.valueBits = pendingValueBits.exchange (0, std::memory_order_acquire);
    for (int i = 0; i < numValueKinds; ++i)
        if ((p.valueBits & (1u << i)) != 0)
            p.values[(size_t) i] = pendingValues[(size_t) i].load (std::memory_order_relaxed);
    p.triggers = pendingTriggers.exchange (0, std::memory_order_acquire);
    return p;
}

// Works in a fixed order, not in order of arrival: values, preset steps, mutate, toggles, then
// modes. Returns true if anything was pending, including a finished learn that moves no parameter.
bool MidiMappingTable::dispatchPending (ParameterWriter& parameters)
{
    const auto pending = takePending();

    // Read once before the toggles below, so a speed value goes to the parameter that fits the
    // sync state from before this batch.
    const bool sync = parameters.makeEngineSettings().sync;
    for (int i = 0; i < numValueKinds; ++i)
        if ((pending.valueBits & (1u << i)) != 0)
            parameters.setParameterNormalised (midiValueParameter (firstValueKind + i, sync).id, pending.values[(size_t) i]);

    const auto t = pending.triggers;
    if ((t & MidiTriggerBits::previousPreset) != 0)
        run (onPreviousPreset);
    if ((t & MidiTriggerBits::nextPreset) != 0)
        run (onNextPreset);
    if ((t & MidiTriggerBits::mutate) != 0)
        run (onMutate);

    for (const auto& toggle : midiToggles)
        if ((t & toggle.bit) != 0)
            parameters.toggleParameter (toggle.parameterId);

    // If several mode bits are set, the highest index is written last.
    for (int mode = 0; mode < numMotionModes; ++mode)
        if ((t & (MidiTriggerBits::firstMode << mode)) != 0)
            parameters.setParameterPlain (ParamIDs::mode, (float) mode, true);

    return pending.valueBits != 0 || pending.triggers != 0;
}

//==============================================================================
void MidiMappingTable::armLearn (int kind, int sub)
{
    // juce::SpinLock is not re-entrant, so code running under it must not lock it again.
    const juce::SpinLock::ScopedLockType sl (lock);
    learnTarget = { kind, sub };
    shownTarget = learnTarget;
    publish();
    // Armed only after the target is in place. Kind 0 clears the target without arming.
    if (kind != 0)
        learnArmed = true;
}

void MidiMappingTable::disarmLearn()
{
    // Cleared before waiting for the lock, so a buffer being processed stops learning at its next
    // event. The shown target is kept; cancelLearn is what clears it.
    learnArmed = false;
    const juce::SpinLock::ScopedLockType sl (lock);
    learnTarget = {};
    publish();
}

void MidiMappingTable::cancelLearn()
{
    mapModeActive = false;
    learnArmed = false;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        learnTarget = {};
        publish();
    }
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        shownTarget = {};
        publish();
    }
}

void MidiMappingTable::removeMappingsFor (int kind, int sub)
{
    // Clearing the flag is enough to remove a mapping: matching, lookup and saving skip inactive
    // entries, and learn can reuse the place.
    forEachMappingOf ({ kind, sub }, [] (MidiMapping& e) { e.active = false; });
}

void MidiMappingTable::toggleInvertFor (int kind, int sub)
{
    forEachMappingOf ({ kind, sub }, [] (MidiMapping& e) { e.invert = ! e.invert; });
}

void MidiMappingTable::clearAllMappings()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    for (auto& e : entries)
        e.active = false;
    publish();
}

// Returns a copy, inactive entries included, so the caller can read it without holding the lock.
MidiMappingTable::Entries MidiMappingTable::getEntriesCopy() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return entries;
}

std::optional<MidiMapping> MidiMappingTable::findMappingFor (int kind, int sub) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    for (const auto& e : entries)
        if (e.active && e.target() == MidiTarget { kind, sub })
            return e;
    return std::nullopt;
}

MidiTarget MidiMappingTable::getLearnTarget() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return learnTarget;
}

MidiTarget MidiMappingTable::getShownTarget() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return shownTarget;
}

//==============================================================================
juce::ValueTree MidiMappingTable::writeMappingsTree() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    juce::ValueTree tree ("MidiMappings");
    for (const auto& e : entries)
    {
        if (! e.active || e.kind == 0)
            continue;
        juce::ValueTree map ("Map");
        map.setProperty ("src", e.source, nullptr);
        map.setProperty ("ch", e.channel, nullptr);
        map.setProperty ("num", e.number, nullptr);
        map.setProperty ("inv", e.invert, nullptr);
        map.setProperty ("kind", e.kind, nullptr);
        map.setProperty ("sub", e.sub, nullptr);
        tree.appendChild (map, nullptr);
    }
    return tree;
}

// Replaces the whole table, so an invalid tree leaves it empty. Accepted mappings are packed from
// the first entry, skipped children use up no place, and those beyond the table's size are
// ignored.
void MidiMappingTable::readMappingsTree (const juce::ValueTree& tree)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    for (auto& e : entries)
        e.active = false;

    size_t fill = 0;
    for (int i = 0; tree.isValid() && i < tree.getNumChildren() && fill < entries.size(); ++i)
    {
        const auto child = tree.getChild (i);
        if (! child.hasType ("Map"))
            continue;

        const int kind = child.getProperty ("kind", 0);
        if (kind == 0)
            continue;

        // Source, channel and number are clamped, while kind and sub are stored as read: an
        // unknown kind is neither a value nor a trigger, so it matches without effect.
        entries[fill++] = { true,
                            juce::jlimit (0, 2, (int) child.getProperty ("src", 0)),
                            juce::jlimit (0, 16, (int) child.getProperty ("ch", 0)),
                            juce::jlimit (0, 127, (int) child.getProperty ("num", 0)),
                            (bool) child.getProperty ("inv", false),
                            kind,
                            (int) child.getProperty ("sub", 0),
                            -1,
                            0 };
    }
    publish();
}

} // namespace Tavi
