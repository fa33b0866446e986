/*
 * Measures how fast a processor runs, as seconds of audio per second of CPU time on the calling
 * thread. One helper feeds a signal through the processor block by block and serves twice: first
 * for the untimed warm-up, where the output is compared with the input, then for the timed part
 * without that comparison. The verdict therefore rests on the warm-up alone.
 */
#include "bench/BenchRunner.h"
#include "bench/ThreadCpuClock.h"
#include "tools/common/HostPlayHead.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Bench
{

namespace
{
    constexpr double minimumCpuSeconds = 1.0e-9;
    constexpr float silenceLevel = 1.0e-9f;
    constexpr float unchangedShare = 1.0e-6f; // of the input's peak

    // Peaks of the output, and of its difference from the input, over the played blocks.
    struct OutputPeaks
    {
        float input = 0.0f, output = 0.0f, difference = 0.0f;

        void add (const juce::AudioBuffer<float>& source, int start, const juce::AudioBuffer<float>& block)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    // Channels the source lacks were fed silence, so they are compared with zero.
                    const float in = ch < source.getNumChannels() ? source.getSample (ch, start + i) : 0.0f;
                    const float out = block.getSample (ch, i);
                    input = std::max (input, std::abs (in));
                    output = std::max (output, std::abs (out));
                    difference = std::max (difference, std::abs (out - in));
                }
        }

        OutputCheck verdict() const
        {
            // Tested before the comparison with the input, because silence in and silence out
            // would also count as unchanged.
            if (! (output > silenceLevel))
                return OutputCheck::silent;
            // Relative to the input's peak: at a peak of 0.9, differences up to 9e-7 count as
            // unchanged.
            if (difference <= unchangedShare * input)
                return OutputCheck::passesInput;
            return OutputCheck::processed;
        }
    };

    // Feeds `source` through the processor in blocks; the buffers are sized beforehand.
    void play (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& storage,
               juce::MidiBuffer& midi, int blockSize, OutputPeaks* peaks = nullptr)
    {
        const int channels = storage.getNumChannels();
        const int length = source.getNumSamples();
        for (int start = 0; start < length; start += blockSize)
        {
            // The last block may be shorter: 12000 samples in blocks of 512 make 23 full blocks
            // and one of 224.
            const int n = juce::jmin (blockSize, length - start);
            // A view on the storage, so the samples need no new memory inside the timed loop. The
            // storage must hold at least blockSize samples.
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, n);
            for (int ch = 0; ch < channels; ++ch)
            {
                if (ch < source.getNumChannels())
                    block.copyFrom (ch, 0, source, ch, start, n);
                else
                    block.clear (ch, 0, n);
            }
            // Drops whatever the processor left in the buffer, so it does not come back as input
            // to the next block.
            midi.clear();
            processor.processBlock (block, midi);
            if (peaks != nullptr)
                peaks->add (source, start, block);
        }
    }
} // namespace

Measurement measureRealtimeFactor (juce::AudioProcessor& processor, const Workload& workload, double sampleRate, int blockSize)
{
    Tools::HostPlayHead playHead (sampleRate, 120.0, false, 0.0);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // processBlock works in place, so the buffer needs room for the larger of the input and output
    // counts.
    const int channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> storage (channels, blockSize);
    juce::MidiBuffer midi;

    OutputPeaks peaks;
    play (processor, workload.warmUp, storage, midi, blockSize, &peaks);

    const double start = threadCpuSeconds();
    play (processor, workload.timed, storage, midi, blockSize);
    const double cpu = threadCpuSeconds() - start;

    processor.releaseResources();
    // The play head is local to this function, so the processor must not keep a pointer to it.
    processor.setPlayHead (nullptr);

    const double audioSeconds = workload.timed.getNumSamples() / sampleRate;
    // The lower bound avoids a division by zero if the CPU clock did not advance. 3 s of audio in
    // 0.02 s of CPU time gives 150.
    return { audioSeconds / juce::jmax (cpu, minimumCpuSeconds), peaks.verdict() };
}

} // namespace Tavi::Bench
