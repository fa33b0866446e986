#pragma once

#include <clap/events.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Tavi::Clap
{

// Collects the block's note and MIDI events into a MidiBuffer whose storage was sized in
// advance; events beyond that size are dropped, so adding never allocates.
class ClapMidiInput
{
public:
    static constexpr int maxEventsPerBlock = 2048;

    // Main thread (activate).
    void prepare()
    {
        buffer.ensureSize ((size_t) (maxEventsPerBlock * bytesPerEvent));
        buffer.clear();
        bytesUsed = 0;
    }

    // Audio thread: one block.
    void clear() noexcept
    {
        buffer.clear();
        bytesUsed = 0;
    }

    // Adds the event at sampleOffset if it carries MIDI (raw MIDI 1.0, or a CLAP note on/off
    // turned into MIDI). Returns true when it was added. The offset is clamped into the block.
    bool add (const clap_event_header_t& header, uint32_t sampleOffset, int numSamples) noexcept
    {
        if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
            return false;

        uint8_t bytes[3] {};
        int size = 0;

        switch (header.type)
        {
            case CLAP_EVENT_MIDI:
            {
                if (header.size < sizeof (clap_event_midi_t))
                    return false;
                const auto& midi = reinterpret_cast<const clap_event_midi_t&> (header);
                if ((midi.data[0] & 0x80) == 0 || midi.data[0] >= 0xf0)
                    return false; // running status, system and sysex bytes are not block events
                size = juce::MidiMessage::getMessageLengthFromFirstByte (midi.data[0]);
                bytes[0] = midi.data[0];
                for (int i = 1; i < size; ++i)
                    bytes[i] = (uint8_t) (midi.data[i] & 0x7f);
                break;
            }

            case CLAP_EVENT_NOTE_ON:
            case CLAP_EVENT_NOTE_OFF:
            {
                if (header.size < sizeof (clap_event_note_t))
                    return false;
                const auto& note = reinterpret_cast<const clap_event_note_t&> (header);
                if (note.key < 0 || note.key > 127 || note.channel < 0 || note.channel > 15)
                    return false; // wildcards address no single MIDI note
                const bool on = header.type == CLAP_EVENT_NOTE_ON;
                bytes[0] = (uint8_t) ((on ? 0x90 : 0x80) | note.channel);
                bytes[1] = (uint8_t) note.key;
                bytes[2] = velocityToMidi (note.velocity, on);
                size = 3;
                break;
            }

            default:
                return false;
        }

        if (bytesUsed + bytesPerEvent > maxEventsPerBlock * bytesPerEvent)
            return false;

        const int offset = (int) std::min (sampleOffset, (uint32_t) juce::jmax (0, numSamples - 1));
        buffer.addEvent (bytes, size, offset);
        bytesUsed += bytesPerEvent;
        return true;
    }

    juce::MidiBuffer& getBuffer() noexcept { return buffer; }

    // A note-on of velocity 0 would read as a note-off in MIDI, so it becomes velocity 1.
    static uint8_t velocityToMidi (double velocity, bool noteOn) noexcept
    {
        const double v = std::isfinite (velocity) ? juce::jlimit (0.0, 1.0, velocity) : 0.0;
        const int midi = (int) std::lround (v * 127.0);
        return (uint8_t) (noteOn ? juce::jmax (1, midi) : midi);
    }

private:
    // A MidiBuffer entry: 32-bit sample offset, 16-bit size, up to three data bytes.
    static constexpr int bytesPerEvent = (int) (sizeof (int32_t) + sizeof (uint16_t) + 3);

    juce::MidiBuffer buffer;
    int bytesUsed = 0;
};

} // namespace Tavi::Clap
