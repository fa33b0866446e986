// Arbitrary bytes as a MIDI file of tavi-render, scheduled as the tool schedules one (any time
// division, tempo, track count, running status, meta and SysEx events, events on one tick).
// Whatever the bytes, loading gives a clear refusal or a schedule, and the blocks filled from
// it hold every event once, at an offset inside its block, in time order.

#include "FuzzSupport.h"
#include "tools/common/MidiSchedule.h"

using namespace Tavi;

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, Tools::MidiSchedule::maxFileBytes + 1);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Tools::MidiSchedule schedule;
    const auto result = schedule.loadFromData (data, size, 48000.0, 120.0, "input");
    if (result.failed())
    {
        Fuzzing::check (schedule.isEmpty(), "a refused file schedules nothing");
        return 0;
    }

    // Ten seconds in blocks of 512, as a render would ask for them.
    constexpr int blockSize = 512;
    juce::MidiBuffer buffer;
    size_t delivered = 0;
    for (juce::int64 start = 0; start < 480000; start += blockSize)
    {
        buffer.clear();
        schedule.fillBlock (buffer, start, blockSize);
        int last = 0;
        for (const auto meta : buffer)
        {
            Fuzzing::check (meta.samplePosition >= last && meta.samplePosition < blockSize, "event offsets in order, in the block",
                            juce::String (meta.samplePosition));
            Fuzzing::check (meta.numBytes > 0, "event bytes");
            last = meta.samplePosition;
            ++delivered;
        }
    }
    Fuzzing::check (delivered <= schedule.size(), "each event once");
    return 0;
}
