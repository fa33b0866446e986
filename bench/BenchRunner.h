#pragma once

#include "bench/BenchRow.h"
#include "bench/BenchWorkload.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi::Bench
{

struct Measurement
{
    double realtime = 0.0; // audio seconds per CPU second
    OutputCheck output = OutputCheck::processed;
};

// Prepares the processor for the rate and block size, plays the warm-up (checking its output
// against its input), then times the workload's timed part block by block on this thread.
Measurement measureRealtimeFactor (juce::AudioProcessor& processor, const Workload& workload, double sampleRate, int blockSize);

} // namespace Tavi::Bench
