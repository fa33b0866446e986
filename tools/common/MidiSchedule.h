#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Tavi::Tools
{

// The events of a MIDI file at sample positions, all tracks merged, in time order.
// Ticks are turned into quarter notes with the file's resolution and placed at the render's
// tempo; tempo events in the file are ignored (SMPTE-timed files keep their own times).
class MidiSchedule
{
public:
    // The largest MIDI file read.
    static constexpr size_t maxFileBytes = 4u << 20;

    // Reads a regular file of at most maxFileBytes.
    juce::Result load (const juce::File& file, double sampleRate, double bpm);

    // The same from the bytes of a file; what names the bytes in messages.
    juce::Result loadFromData (const void* data, size_t size, double sampleRate, double bpm, const juce::String& what);

    bool isEmpty() const noexcept { return events.empty(); }
    size_t size() const noexcept { return events.size(); }

    // Adds the events of [blockStart, blockStart + numSamples) to the buffer, at their offsets,
    // after the events it holds (which must be no later than blockStart), in time linear in
    // their number. Blocks must be asked for in order.
    void fillBlock (juce::MidiBuffer& buffer, juce::int64 blockStart, int numSamples);

private:
    struct Event
    {
        juce::int64 samplePosition;
        juce::MidiMessage message;
    };
    std::vector<Event> events;
    size_t next = 0;
};

} // namespace Tavi::Tools
