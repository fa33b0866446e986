// Arbitrary bytes as blocks of MIDI events (any length, any status, running data, SysEx) fed to
// a processor whose table maps controllers, notes and pitch bend to every kind of target, with
// learning armed when the first byte says so. Blocks alternate between processBlock (the real
// clock) and processMidiBuffer with a clock the bytes drive; dispatchPending runs after each.
//
// Layout: byte 0 arms learning (bit 7) of kind (bits 0..4) mod 19, sub-index bits 5..6.
// Then events: a control byte (bits 0..1: 1..4 data bytes, or bits 0..5 + 1 bytes when bit 7
// is set; bit 6 ends the block after this event), a byte advancing the clock in milliseconds,
// then the event's bytes.

#include "FuzzSupport.h"

using namespace Tavi;

namespace
{
    juce::ValueTree mapping (int src, int ch, int num, bool inv, int kind, int sub = 0)
    {
        juce::ValueTree map ("Map");
        map.setProperty ("src", src, nullptr);
        map.setProperty ("ch", ch, nullptr);
        map.setProperty ("num", num, nullptr);
        map.setProperty ("inv", inv, nullptr);
        map.setProperty ("kind", kind, nullptr);
        map.setProperty ("sub", sub, nullptr);
        return map;
    }

    // Controller k and note 40 + k drive kind k; modes on controllers 20..26 (26 an invalid
    // index), an unknown kind on 27, an inverted mix on channel 2, pitch bend to two targets.
    juce::ValueTree mappingsTree()
    {
        juce::ValueTree tree ("MidiMappings");
        for (int kind = 1; kind <= 18; ++kind)
        {
            tree.appendChild (mapping (0, 0, kind, false, kind), nullptr);
            tree.appendChild (mapping (1, 0, 40 + kind, false, kind), nullptr);
        }
        for (int sub = 0; sub <= 6; ++sub)
            tree.appendChild (mapping (0, 0, 20 + sub, false, (int) MidiTargetKind::Mode, sub == 6 ? 9 : sub), nullptr);
        tree.appendChild (mapping (0, 0, 27, false, 42), nullptr);
        tree.appendChild (mapping (0, 2, 28, true, (int) MidiTargetKind::Mix), nullptr);
        tree.appendChild (mapping (2, 0, 0, false, (int) MidiTargetKind::NextPreset), nullptr);
        tree.appendChild (mapping (2, 3, 0, true, (int) MidiTargetKind::PositionX), nullptr);
        return tree;
    }

    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t pos = 0;

        bool atEnd() const { return pos >= size; }
        std::uint8_t next() { return atEnd() ? 0 : data[pos++]; }
    };
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 65536);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto mappings = mappingsTree();

    TaviAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    p.midiTable.readMappingsTree (mappings);

    Reader in { data, size };
    const auto learn = in.next();
    if ((learn & 0x80) != 0)
        p.midiTable.armLearn ((learn & 0x1f) % 19, (learn >> 5) & 0x3);

    juce::AudioBuffer<float> audio (2, 128);
    juce::MidiBuffer midi;
    std::uint32_t nowMs = 1000;
    int block = 0;

    while (! in.atEnd())
    {
        const auto control = in.next();
        nowMs += in.next();
        const int length = (control & 0x80) != 0 ? (control & 0x3f) + 1 : (control & 0x3) + 1;

        std::uint8_t bytes[64] {};
        int n = 0;
        while (n < length && ! in.atEnd())
            bytes[n++] = in.next();
        if (n > 0)
            midi.addEvent (bytes, n, midi.getNumEvents() % 128);

        if ((control & 0x40) == 0 && ! in.atEnd())
            continue;

        if (block++ % 2 == 0)
        {
            audio.clear();
            p.processBlock (audio, midi);
            Fuzzing::check (midi.isEmpty(), "processBlock passes no MIDI on");
        }
        else
        {
            p.midiTable.processMidiBuffer (midi, nowMs);
            p.midiActivity = true;
            midi.clear();
        }

        const int version = p.stateVersion.load();
        p.runHousekeeping();
        Fuzzing::check (p.stateVersion.load() - version <= 2, "stateVersion moves by the dispatch and Mutate only");
        Fuzzing::check (! p.midiActivity.load(), "dispatch takes the activity flag");
        Fuzzing::checkParameters (p);
    }

    const auto entries = p.midiTable.getEntriesCopy();
    for (const auto& e : entries)
        if (e.active)
            Fuzzing::check (e.kind != 0 && e.source >= 0 && e.source <= 2 && e.number >= 0 && e.number <= 127,
                            "mapping entries");
    Fuzzing::checkProcessor (p);
    return 0;
}
