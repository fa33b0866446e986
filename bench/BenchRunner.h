#pragma once

#include "bench/BenchWorkload.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi::Bench
{

// Prepares the processor for the rate and block size, plays the warm-up, then times the
// workload's timed part block by block on this thread. Returns audio seconds per CPU second.
double measureRealtimeFactor (juce::AudioProcessor& processor, const Workload& workload, double sampleRate, int blockSize);

} // namespace Tavi::Bench
