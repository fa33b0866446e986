#include "tools/common/MidiSchedule.h"
#include "tools/common/PendingOutputFile.h"
#include "tools/common/RegularFiles.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Tools
{

namespace
{
    // Events later than this are never reached by a render (the longest input is far shorter).
    constexpr double latestSeconds = 1.0e7;

    // MidiBuffer::addEvent looks for an event's place from the start of the buffer, so a block of
    // n events took n²/2 steps (100 000 events on one tick: 12 s). The schedule is in time
    // order, so each event goes at the end of the buffer's data, in its layout (JUCE 7): the
    // sample position (int32), the size (uint16), the bytes. MidiScheduleTest reads the
    // events back through the buffer's own iterator.
    void appendEvent (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int samplePosition)
    {
        const auto size = message.getRawDataSize();
        if (size <= 0 || size > 0xffff)
            return; // addEvent refuses these too
        const auto sizeField = (juce::uint16) size;
        const auto start = buffer.data.size();
        buffer.data.insertMultiple (start, 0, (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + size);
        auto* d = buffer.data.begin() + start;
        juce::writeUnaligned<juce::int32> (d, samplePosition);
        juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), sizeField);
        std::memcpy (d + sizeof (juce::int32) + sizeof (juce::uint16), message.getRawData(), (size_t) size);
    }
} // namespace

juce::Result MidiSchedule::load (const juce::File& file, double sampleRate, double bpm)
{
    events.clear();
    next = 0;
    juce::MemoryBlock data;
    if (auto r = readRegularFile (file, maxFileBytes, data); r.failed())
        return r;
    return loadFromData (data.getData(), data.getSize(), sampleRate, bpm, quoted (file));
}

juce::Result MidiSchedule::loadFromData (const void* data, size_t size, double sampleRate, double bpm, const juce::String& what)
{
    events.clear();
    next = 0;

    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile midi;
    if (! midi.readFrom (stream, false))
        return juce::Result::fail ("cannot read " + what + ": not a standard MIDI file");

    // A positive time format is ticks per quarter note; a negative one frames per second (in its
    // high byte) and ticks per frame (low byte).
    const int timeFormat = midi.getTimeFormat();
    const double ticksPerSecond = timeFormat > 0 ? timeFormat * bpm / 60.0
                                                 : (double) -(timeFormat >> 8) * (timeFormat & 0xff);
    if (! (ticksPerSecond > 0.0))
        return juce::Result::fail ("cannot read " + what + ": its time division is 0");

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto* track = midi.getTrack (t);
        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto& message = track->getEventPointer (i)->message;
            const double seconds = message.getTimeStamp() / ticksPerSecond;
            if (message.isMetaEvent() || ! (seconds >= 0.0 && seconds <= latestSeconds))
                continue;
            events.push_back ({ (juce::int64) std::llround (seconds * sampleRate), message });
        }
    }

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
        appendEvent (buffer, e.message, (int) (e.samplePosition - blockStart));
    }
}

} // namespace Tavi::Tools
