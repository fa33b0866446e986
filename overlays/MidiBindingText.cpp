/*
 * Turns MIDI mappings into the short badge text and the longer menu text, both naming notes
 * through midiNoteName. Each text is a channel part followed by a part chosen by the source; a
 * source outside the three cases leaves the channel part on its own.
 */
#include "overlays/MidiBindingText.h"

namespace Tavi
{

juce::String midiNoteName (int noteNumber)
{
    static const char* const names[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    const auto n = juce::jlimit (0, 127, noteNumber);
    // Note 61 has remainder 1 and octave 61 / 12 - 2 = 3, so it reads C#3; the top note, 127,
    // reads G8.
    return juce::String (names[n % 12]) + juce::String (n / 12 - 2);
}

juce::String midiBindingBadge (const MidiMapping& mapping)
{
    juce::String text;
    // A channel of 0 or less means any channel and adds no prefix.
    if (mapping.channel >= 1)
        text << "C" << mapping.channel << ":";

    switch ((MidiSource) mapping.source)
    {
        case MidiSource::Controller: text << "CC" << mapping.number; break;
        case MidiSource::Note: text << midiNoteName (mapping.number); break;
        case MidiSource::PitchBend: text << "PB"; break;
        default: break;
    }
    return text;
}

juce::String midiBindingDescription (const MidiMapping& mapping)
{
    juce::String text = mapping.channel <= 0 ? juce::String ("Any Ch ") : "Ch " + juce::String (mapping.channel) + " ";

    switch ((MidiSource) mapping.source)
    {
        case MidiSource::Controller: text << "CC " << mapping.number; break;
        case MidiSource::Note:
            text << "Note " << midiNoteName (mapping.number) << " (" << mapping.number << ")";
            break;
        case MidiSource::PitchBend: text << "Pitch Bend"; break;
        default: break;
    }
    return text;
}

juce::String midiTargetBadge (int kind, bool compact, bool learning, const std::optional<MidiMapping>& entry)
{
    // Learning is tested first, so it hides an existing binding until it ends.
    if (learning)
        return compact ? "LRN" : "LEARN";
    if (entry.has_value())
        return midiBindingBadge (*entry);
    if (kind == (int) MidiTargetKind::PositionX)
        return "POS X";
    if (kind == (int) MidiTargetKind::PositionY)
        return "POS Y";
    return {};
}

} // namespace Tavi
