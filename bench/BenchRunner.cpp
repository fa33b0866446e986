#include "bench/BenchRunner.h"
#include "bench/ThreadCpuClock.h"
#include "tools/common/HostPlayHead.h"

namespace Tavi::Bench
{

namespace
{
    constexpr double minimumCpuSeconds = 1.0e-9;

    // Feeds `source` through the processor in blocks; the buffers are sized beforehand.
    void play (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& storage,
               juce::MidiBuffer& midi, int blockSize)
    {
        const int channels = storage.getNumChannels();
        const int length = source.getNumSamples();
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, n);
            for (int ch = 0; ch < channels; ++ch)
            {
                if (ch < source.getNumChannels())
                    block.copyFrom (ch, 0, source, ch, start, n);
                else
                    block.clear (ch, 0, n);
            }
            midi.clear();
            processor.processBlock (block, midi);
        }
    }
} // namespace

double measureRealtimeFactor (juce::AudioProcessor& processor, const Workload& workload, double sampleRate, int blockSize)
{
    Tools::HostPlayHead playHead (sampleRate, 120.0, false, 0.0);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> storage (channels, blockSize);
    juce::MidiBuffer midi;

    play (processor, workload.warmUp, storage, midi, blockSize);

    const double start = threadCpuSeconds();
    play (processor, workload.timed, storage, midi, blockSize);
    const double cpu = threadCpuSeconds() - start;

    processor.releaseResources();
    processor.setPlayHead (nullptr);

    const double audioSeconds = workload.timed.getNumSamples() / sampleRate;
    return audioSeconds / juce::jmax (cpu, minimumCpuSeconds);
}

} // namespace Tavi::Bench
