/*
 * Turns a MIDI file into one list of events at sample positions and hands it out block by block.
 * load() fills the list and resets the read cursor; fillBlock() only moves that cursor forward, so
 * blocks have to be asked for in ascending order and a second pass needs a new load().
 */
#include "tools/render/MidiSchedule.h"
#include "tools/common/PendingOutputFile.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Tools
{

juce::Result MidiSchedule::load (const juce::File& file, double sampleRate, double bpm)
{
    // Cleared before the file is checked, so a failed load leaves an empty schedule and not the
    // previous file's events.
    events.clear();
    next = 0;

    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + quoted (file) + ": no such file");

    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream, false))
        return juce::Result::fail ("cannot read " + quoted (file) + ": not a standard MIDI file");

    const int timeFormat = midi.getTimeFormat();
    if (timeFormat < 0)
        midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto* track = midi.getTrack (t);
        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto& message = track->getEventPointer (i)->message;
            if (message.isMetaEvent())
                continue;

            // At 480 ticks per quarter and 120 bpm, tick 960 is 2 quarters, so 1.0 s, or sample
            // 48000 at 48 kHz.
            const double seconds = timeFormat > 0 ? message.getTimeStamp() / timeFormat * 60.0 / bpm
                                                  : message.getTimeStamp();
            const auto position = (juce::int64) std::llround (juce::jmax (0.0, seconds) * sampleRate);
            events.push_back ({ position, message });
        }
    }

    // The tracks were appended one after another. The stable sort merges them and keeps events on
    // the same sample in the order they were read.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.samplePosition < b.samplePosition; });
    return juce::Result::ok();
}

void MidiSchedule::fillBlock (juce::MidiBuffer& buffer, juce::int64 blockStart, int numSamples)
{
    const auto blockEnd = blockStart + numSamples;
    while (next < events.size() && events[next].samplePosition < blockStart)
        ++next; // events before the render's first block are dropped
    while (next < events.size() && events[next].samplePosition < blockEnd)
    {
        const auto& e = events[next++];
        buffer.addEvent (e.message, (int) (e.samplePosition - blockStart));
    }
}

} // namespace Tavi::Tools
