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
    juce::Result load (const juce::File& file, double sampleRate, double bpm);

    bool isEmpty() const noexcept { return events.empty(); }
    size_t size() const noexcept { return events.size(); }

    // Adds the events of [blockStart, blockStart + numSamples) to the buffer, at their offsets.
    // Blocks must be asked for in order.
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
