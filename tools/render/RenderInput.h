#pragma once

#include "tools/common/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace Tavi::Tools
{

// The audio fed to the processor: an audio file read block by block, or a generated signal.
class RenderInput
{
public:
    // A stereo file with mono set is mixed down to one channel.
    static std::unique_ptr<RenderInput> openFile (const juce::File& file, bool mono, juce::Result& result);
    static std::unique_ptr<RenderInput> generate (const SignalSpec& spec, double seconds, double sampleRate,
                                                  double bpm, bool mono);

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    // The frames fed to the processor: for a file, those it holds.
    juce::int64 getLength() const noexcept { return length; }
    // The frames a file's header claims (more than getLength() for a file cut short).
    juce::int64 getClaimedLength() const noexcept { return claimedLength; }

    // Reads numSamples from position start into channels 0..getNumChannels()-1 of dest.
    bool read (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples);

private:
    RenderInput() = default;

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::optional<SignalGenerator> generator;
    juce::AudioBuffer<float> scratch;
    bool mixDown = false;
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    juce::int64 claimedLength = 0;
};

} // namespace Tavi::Tools
