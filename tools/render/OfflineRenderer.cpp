/*
 * Pulls the input plus tail through the processor in blocks and streams the result to the writer.
 * MIDI is collected, and if wanted paced, before the play head is moved and processBlock runs; the
 * writer, callback, housekeeping and progress follow. A failed read or write ends the run at once.
 */
#include "tools/render/OfflineRenderer.h"

namespace Tavi::Tools
{

namespace
{
    constexpr double housekeepingHz = 30.0;         // the processor's timer rate in a host
    constexpr double maxMidiPacingSeconds = 0.1;    // longer than any trigger debounce
} // namespace

OfflineRenderer::OfflineRenderer (TaviAudioProcessor& p, RenderInput& in, HostPlayHead& head, WavFileWriter& out)
    : processor (p), input (in), playHead (head), writer (out)
{
}

void OfflineRenderer::paceMidiBlock (juce::int64 blockStart)
{
    // The processor debounces triggers by the wall clock: let at least as much wall-clock time
    // pass between two blocks with MIDI as lies between them in the render (up to a limit).
    const double renderSeconds = (double) blockStart / input.getSampleRate();
    if (lastMidiRenderSeconds >= 0.0)
    {
        // MIDI blocks 0.05 s apart in the render are held to 50 ms of wall-clock time, and blocks
        // 2 s apart to 100 ms. Time already spent rendering counts towards the wait. The first
        // MIDI block finds the start value -1 and does not wait.
        const double wantedMs = juce::jmin (renderSeconds - lastMidiRenderSeconds, maxMidiPacingSeconds) * 1000.0;
        for (;;)
        {
            const double waitMs = wantedMs - (juce::Time::getMillisecondCounterHiRes() - lastMidiWallMs);
            if (waitMs <= 0.0)
                break;
            // A remainder such as 0.4 ms casts to 0, so at least 1 ms is slept; the loop then
            // reads the clock again.
            juce::Thread::sleep (juce::jmax (1, (int) waitMs));
        }
    }
    lastMidiWallMs = juce::Time::getMillisecondCounterHiRes();
    lastMidiRenderSeconds = renderSeconds;
}

juce::Result OfflineRenderer::run()
{
    // processBlock works in place, so the buffer needs room for the wider of the two sides.
    const int numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> storage (numChannels, blockSize);
    juce::MidiBuffer midiBuffer;
    midiBuffer.ensureSize (4096);

    const auto total = getTotalLength();
    const double housekeepingInterval = input.getSampleRate() / housekeepingHz;
    double sinceHousekeeping = 0.0;

    for (juce::int64 position = 0; position < total;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - position);
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, n);
        block.clear();

        // Past the end of the input the difference is negative and clamps to 0, so tail blocks
        // stay at the silence cleared above.
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, input.getLength() - position);
        if (fromInput > 0 && ! input.read (block, position, fromInput))
            return juce::Result::fail ("reading the input failed at sample " + juce::String (position));

        midiBuffer.clear();
        if (midi != nullptr)
            midi->fillBlock (midiBuffer, position, n);
        if (paceMidi && ! midiBuffer.isEmpty())
            paceMidiBlock (position);

        playHead.setSamplePosition (position);
        processor.processBlock (block, midiBuffer);

        if (! writer.write (block, n))
            return juce::Result::fail ("writing the output failed at sample " + juce::String (position));

        if (onBlockRendered)
            onBlockRendered (position, block);

        position += n;
        // At 48 kHz the interval is 1600 samples. Blocks of 512 reach it with the fourth (2048)
        // and carry 448 over, while one block of 4800 runs the housekeeping three times.
        for (sinceHousekeeping += n; sinceHousekeeping >= housekeepingInterval; sinceHousekeeping -= housekeepingInterval)
            processor.runHousekeeping();

        if (onProgress)
            onProgress ((double) position / (double) total);
    }
    return juce::Result::ok();
}

} // namespace Tavi::Tools
