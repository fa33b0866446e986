/*
 * Hand-built CLAP events go through three adapters between a CLAP host and the processor: the play
 * head, the MIDI input and the parameter ids. Small builders fill the C structs, and the tests
 * compare what the adapters give back with literal values. The play head takes a transport, moves
 * on with advance and is read through getPosition or readHostTransport. The MIDI input needs
 * prepare once and clear between blocks; add then reports whether an event was taken.
 */
#include "formats/ClapAllocationProbe.h"
#include "formats/clap/ClapMidiInput.h"
#include "formats/clap/ClapParamIds.h"
#include "formats/clap/ClapPlayHead.h"
#include "plugin/HostTransport.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Tavi::Testing
{

using Clap::ClapMidiInput;
using Clap::ClapPlayHead;

namespace
{
    // The signature is fixed at 3/8 while bar_start is rounded down to a multiple of four beats,
    // so the two disagree: 9.5 beats gives floor(2.375) * 4 = 8, where bars of 3/8 would give 9. A
    // test that expects 8 thus shows that the host's own bar start is passed on.
    clap_event_transport_t transport (uint32_t flags, double bpm, double beats)
    {
        clap_event_transport_t t {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        t.flags = flags;
        t.tempo = bpm;
        t.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
        t.bar_start = (clap_beattime) std::llround (std::floor (beats / 4.0) * 4.0 * (double) CLAP_BEATTIME_FACTOR);
        t.tsig_num = 3;
        t.tsig_denom = 8;
        return t;
    }

    struct Midi
    {
        int offset;
        std::vector<uint8_t> bytes;
        bool operator== (const Midi&) const = default;
    };

    // The bytes are copied because the iterator's data pointer refers to the buffer's own storage,
    // which the next clear or add may overwrite.
    std::vector<Midi> contents (const juce::MidiBuffer& buffer)
    {
        std::vector<Midi> out;
        for (const auto m : buffer)
            out.push_back ({ m.samplePosition, std::vector<uint8_t> (m.data, m.data + m.numBytes) });
        return out;
    }

    clap_event_midi_t midi (uint8_t s, uint8_t d1, uint8_t d2, uint32_t time)
    {
        clap_event_midi_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        e.data[0] = s;
        e.data[1] = d1;
        e.data[2] = d2;
        return e;
    }

    // Channel and key are signed because CLAP uses -1 for a wildcard, and a note_id of -1 means
    // that the host gave none.
    clap_event_note_t note (uint16_t type, int16_t channel, int16_t key, double velocity, uint32_t time)
    {
        clap_event_note_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        e.note_id = -1;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        return e;
    }
} // namespace

TEST (ClapPlayHead, ReportsTheHostTransportAndNothingWithoutOne)
{
    ClapPlayHead head;
    EXPECT_FALSE (head.getPosition().hasValue());

    const auto playing = transport (CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING
                                        | CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
                                    140.0, 9.5);
    head.setTransport (&playing);
    auto pos = head.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_TRUE (pos->getIsPlaying());
    EXPECT_DOUBLE_EQ (*pos->getBpm(), 140.0);
    EXPECT_DOUBLE_EQ (*pos->getPpqPosition(), 9.5);
    EXPECT_DOUBLE_EQ (*pos->getPpqPositionOfLastBarStart(), 8.0);
    EXPECT_EQ (pos->getTimeSignature()->numerator, 3);
    EXPECT_EQ (pos->getTimeSignature()->denominator, 8);

    // Half a second later at 140 BPM the song is 7/6 of a quarter note further on.
    head.advance (24000, 48000.0);
    EXPECT_NEAR (*head.getPosition()->getPpqPosition(), 9.5 + 140.0 / 120.0, 1e-6);

    // A stopped transport without tempo or timeline: playing state only.
    const auto stopped = transport (0, 0.0, 0.0);
    head.setTransport (&stopped);
    pos = head.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_FALSE (pos->getIsPlaying());
    EXPECT_FALSE (pos->getBpm().hasValue());
    EXPECT_FALSE (pos->getPpqPosition().hasValue());
    head.advance (48000, 48000.0);
    EXPECT_FALSE (head.getPosition()->getPpqPosition().hasValue());

    head.setTransport (nullptr);
    EXPECT_FALSE (head.getPosition().hasValue());
}

TEST (ClapPlayHead, FeedsTheProcessorsTransportReading)
{
    constexpr uint32_t all = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    struct Case
    {
        const char* name;
        bool hasTransport;
        clap_event_transport_t transport;
        Transport expected;
    };
    // A ppqPosition of -1 stands for no position. At 400 BPM the tempo falls back to 120 and the
    // position is dropped, yet isPlaying stays true. The last case holds 5.0 beats in its struct,
    // but without the timeline flag they must be ignored.
    const Case cases[] {
        { "no transport", false, {}, { 120.0, false, -1.0 } },
        { "playing", true, transport (all, 96.0, 33.25), { 96.0, true, 33.25 } },
        { "tempo out of range: 120, no position", true, transport (all, 400.0, 2.0), { 120.0, true, -1.0 } },
        { "stopped, no timeline", true, transport (CLAP_TRANSPORT_HAS_TEMPO, 140.0, 5.0), { 140.0, false, -1.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClapPlayHead head;
        head.setTransport (c.hasTransport ? &c.transport : nullptr);
        const auto t = readHostTransport (&head);
        EXPECT_DOUBLE_EQ (t.bpm(), c.expected.bpm());
        EXPECT_EQ (t.isPlaying, c.expected.isPlaying);
        EXPECT_DOUBLE_EQ (t.ppqPosition, c.expected.ppqPosition);
    }
}

TEST (ClapMidiInput, TurnsControllersNotesAndPitchBendIntoTimedMidi)
{
    ClapMidiInput input;
    input.prepare();

    struct Case
    {
        const char* name;
        std::vector<uint8_t> event; // raw bytes of a CLAP event record
        uint32_t offset;
        bool added;
        Midi expected;
    };
    auto bytesOf = [] (const auto& e)
    {
        const auto* p = reinterpret_cast<const uint8_t*> (&e);
        return std::vector<uint8_t> (p, p + sizeof (e));
    };

    // Velocity is scaled to 127 and rounded: 0.5 gives 63.5 and so 64, 1.0 gives 127. A note-on of
    // 0.0 becomes velocity 1, since MIDI reads a note-on with velocity 0 as a note-off. The status
    // byte joins type and channel, as 0x90 and 2 make 0x92. Offset 9999 ends at 63, the last
    // sample of the 64-sample block.
    const Case cases[] {
        { "controller", bytesOf (midi (0xb3, 74, 100, 0)), 37, true, { 37, { 0xb3, 74, 100 } } },
        { "pitch bend", bytesOf (midi (0xe0, 0, 64, 0)), 40, true, { 40, { 0xe0, 0, 64 } } },
        { "program change keeps two bytes", bytesOf (midi (0xc1, 5, 99, 0)), 41, true, { 41, { 0xc1, 5 } } },
        { "data bytes are masked", bytesOf (midi (0xb0, 0xff, 0x80, 0)), 42, true, { 42, { 0xb0, 0x7f, 0 } } },
        { "note on", bytesOf (note (CLAP_EVENT_NOTE_ON, 2, 60, 0.5, 0)), 50, true, { 50, { 0x92, 60, 64 } } },
        { "silent note on stays a note on", bytesOf (note (CLAP_EVENT_NOTE_ON, 0, 61, 0.0, 0)), 51, true, { 51, { 0x90, 61, 1 } } },
        { "note off", bytesOf (note (CLAP_EVENT_NOTE_OFF, 0, 60, 1.0, 0)), 52, true, { 52, { 0x80, 60, 127 } } },
        { "offsets past the block are clamped", bytesOf (midi (0xb0, 1, 2, 0)), 9999, true, { 63, { 0xb0, 1, 2 } } },
        { "wildcard key", bytesOf (note (CLAP_EVENT_NOTE_ON, 0, -1, 1.0, 0)), 0, false, {} },
        { "channel out of range", bytesOf (note (CLAP_EVENT_NOTE_ON, 16, 60, 1.0, 0)), 0, false, {} },
        { "running status", bytesOf (midi (0x40, 1, 2, 0)), 0, false, {} },
        { "system message", bytesOf (midi (0xf8, 0, 0, 0)), 0, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        input.clear();
        const auto* header = reinterpret_cast<const clap_event_header_t*> (c.event.data());
        // The headers here all hold time 0, so the expected positions can come from the separate
        // offset argument alone.
        EXPECT_EQ (input.add (*header, c.offset, 64), c.added);
        const auto got = contents (input.getBuffer());
        EXPECT_EQ (got, c.added ? std::vector<Midi> { c.expected } : std::vector<Midi> {});
    }
}

TEST (ClapMidiInput, AFloodIsCappedWithoutAllocating)
{
    if (! ClapAllocationProbe::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    ClapMidiInput input;
    // Preparing comes before the probe starts, so memory set up here is not counted against add.
    input.prepare();
    const auto e = midi (0xb0, 7, 1, 0);

    int added = 0;
    ClapAllocationProbe probe;
    // Three times the limit is offered, with eight events on each offset so that positions rise in
    // order. The surplus must be refused by returning false, without a heap call.
    for (int i = 0; i < 3 * ClapMidiInput::maxEventsPerBlock; ++i)
        added += input.add (e.header, (uint32_t) (i / 8), 512) ? 1 : 0;
    EXPECT_EQ (probe.allocations(), 0);
    EXPECT_EQ (added, ClapMidiInput::maxEventsPerBlock);
    EXPECT_EQ (input.getBuffer().getNumEvents(), ClapMidiInput::maxEventsPerBlock);
}

// Table ids are the index plus one, so the entry at index 0 has id 1. Inserting or reordering
// entries would shift the ids after them, while appending leaves the existing ones alone.
TEST (ClapParamIds, EveryParameterHasItsFixedTableId)
{
    // Pinned: these numbers are what hosts store in their projects.
    for (size_t i = 0; i < allParameterIds.size(); ++i)
        EXPECT_EQ (Clap::clapParamIdFor (allParameterIds[i]), (uint32_t) i + 1) << allParameterIds[i];

    // A parameter missing from the table gets a hashed id that no table entry can take.
    std::set<uint32_t> ids;
    for (const char* name : { "futureA", "futureB", "width", "mode2" })
    {
        const auto id = Clap::clapParamIdFor (name);
        // The top bit keeps hashed ids apart from the small table ids. CLAP_INVALID_ID has that
        // bit set too, so it needs a check of its own.
        EXPECT_NE (id & 0x80000000u, 0u);
        EXPECT_NE (id, CLAP_INVALID_ID);
        EXPECT_EQ (id, Clap::clapParamIdFor (name)) << "stable";
        ids.insert (id);
    }
    EXPECT_EQ (ids.size(), 4u);
}

} // namespace Tavi::Testing
