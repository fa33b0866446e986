#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Tavi::Tools
{

// Synthetic input material. Every signal is the same on all channels (a centred source), a pure
// function of the sample index (so any stretch renders alone, in blocks of any size), and the
// same on every run.
struct SignalSpec
{
    enum class Kind { noise, sine, clicks, drums, impulse };

    Kind kind = Kind::noise;
    double sineHz = 440.0;
};

inline constexpr float noiseLevel = 0.25f;      // peak of the white noise
inline constexpr float sineLevel = 0.5f;
inline constexpr float clickLevel = 0.5f;       // one-sample pulses on every quarter note
inline constexpr float impulseLevel = 0.5f;
inline constexpr double impulseTimeSeconds = 0.1; // after the processor's start-up ramps

// "noise", "sine:HZ", "clicks", "drums" or "impulse"; nothing for any other text.
std::optional<SignalSpec> parseSignalSpec (const juce::String& text);

class SignalGenerator
{
public:
    SignalGenerator (const SignalSpec& spec, double sampleRate, double bpm);

    // Writes samples [start, start + numSamples) into the first numChannels channels of dest.
    void render (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples) const;

private:
    void renderDrums (float* out, juce::int64 start, int numSamples) const;

    SignalSpec spec;
    double sampleRate;
    double bpm;
};

// A whole generated signal in one buffer.
juce::AudioBuffer<float> generateSignal (const SignalSpec& spec, int numChannels, int numSamples,
                                         double sampleRate, double bpm);

// White noise of the given peak level, different on every channel and for every seed.
void fillNoise (juce::AudioBuffer<float>& buffer, float level, juce::uint64 seed);

} // namespace Tavi::Tools
