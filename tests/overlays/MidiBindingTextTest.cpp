/*
 * Checks the text shown for MIDI bindings: note names, the short badge, the longer description and
 * the badge of a target, which depends on whether it is learning, bound or neither.
 */
#include "overlays/MidiBindingText.h"

#include <gtest/gtest.h>

using namespace Tavi;

namespace
{
    // Channel 0 stands for any channel. Fields not set here, such as the target kind, keep their
    // defaults.
    MidiMapping mapping (MidiSource source, int channel, int number)
    {
        MidiMapping m;
        m.active = true;
        m.source = (int) source;
        m.channel = channel;
        m.number = number;
        return m;
    }
} // namespace

TEST (MidiBindingText, NoteNames)
{
    struct Case { int note; const char* name; };
    // The octave is the note divided by 12, minus 2: 60 gives 5 - 2 = 3, and 39 gives 3 - 2 = 1
    // with remainder 3, Eb. Notes outside 0 to 127 are clamped to the nearest end.
    const Case cases[] { { 60, "C3" }, { 39, "Eb1" }, { 0, "C-2" }, { 127, "G8" }, { 61, "C#3" },
                         { 70, "Bb3" }, { 68, "Ab3" }, { -5, "C-2" }, { 300, "G8" } };
    for (const auto& c : cases)
        EXPECT_EQ (midiNoteName (c.note), c.name) << c.note;
}

TEST (MidiBindingText, BadgesAndDescriptions)
{
    struct Case { MidiMapping m; const char* badge; const char* description; };
    // A negative channel reads as any channel. An unknown source gives an empty badge and a
    // description that stops after the channel.
    const Case cases[] {
        { mapping (MidiSource::Controller, 0, 74), "CC74", "Any Ch CC 74" },
        { mapping (MidiSource::Note, 0, 60), "C3", "Any Ch Note C3 (60)" },
        { mapping (MidiSource::Note, 10, 39), "C10:Eb1", "Ch 10 Note Eb1 (39)" },
        { mapping (MidiSource::Note, 2, 60), "C2:C3", "Ch 2 Note C3 (60)" },
        { mapping (MidiSource::PitchBend, 0, 0), "PB", "Any Ch Pitch Bend" },
        { mapping (MidiSource::Controller, -3, 1), "CC1", "Any Ch CC 1" },
        { mapping ((MidiSource) 7, 0, 1), "", "Any Ch " },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (midiBindingBadge (c.m), c.badge);
        EXPECT_EQ (midiBindingDescription (c.m), c.description);
    }

    const auto cc = mapping (MidiSource::Controller, 0, 74);
    // Learning wins over an existing binding, and the first flag then picks the short form LRN
    // over LEARN.
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::Mutate, true, true, cc), "LRN");
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::Radius, false, true, std::nullopt), "LEARN");
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::Radius, false, false, cc), "CC74");
    // Unbound position targets show their own name where Radius shows nothing; a binding takes the
    // place of that name.
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::PositionX, false, false, std::nullopt), "POS X");
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::PositionY, false, false, std::nullopt), "POS Y");
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::PositionY, false, false, cc), "CC74");
    EXPECT_EQ (midiTargetBadge ((int) MidiTargetKind::Radius, false, false, std::nullopt), "");
}
