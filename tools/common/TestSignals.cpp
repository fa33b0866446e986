#include "tools/common/TestSignals.h"
#include "tools/common/CommandLine.h"

#include <cmath>

namespace Tavi::Tools
{

namespace
{
    constexpr juce::int64 noiseSeed = 0x7a71;
    constexpr juce::int64 drumSeed = 0x5eed;

    void copyToAllChannels (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, buffer.getNumSamples());
    }

    // Each drum voice adds one hit starting at sample `start`, cut at the end of the buffer.
    template <typename Voice>
    void addHit (float* out, int numSamples, juce::int64 start, double sampleRate, double length, Voice&& voice)
    {
        const auto end = juce::jmin ((juce::int64) numSamples, start + (juce::int64) (length * sampleRate));
        for (auto n = start; n < end; ++n)
            out[n] += voice ((double) (n - start) / sampleRate);
    }

    // A sine sweeping from 150 Hz down to 50 Hz, decaying over a few tenths of a second.
    float kick (double t)
    {
        constexpr double f0 = 150.0, f1 = 50.0, sweep = 0.045;
        const double phase = juce::MathConstants<double>::twoPi
                             * (f1 * t + (f0 - f1) * sweep * (1.0 - std::exp (-t / sweep)));
        return (float) (0.6 * std::sin (phase) * std::exp (-t / 0.12));
    }

    float snare (double t, juce::Random& random)
    {
        const double tone = std::sin (juce::MathConstants<double>::twoPi * 185.0 * t) * std::exp (-t / 0.05);
        const double rattle = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.07);
        return (float) (0.25 * tone + 0.3 * rattle);
    }

    // Differenced noise (bright), very short.
    float hat (double t, juce::Random& random, float& previousNoise)
    {
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto bright = noise - previousNoise;
        previousNoise = noise;
        return (float) (0.12 * bright * std::exp (-t / 0.012));
    }

    void fillDrums (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm)
    {
        // One bar of sixteenths: kick on 1, the "and" of 2 and 3; snare on 2 and 4; hats on every eighth.
        constexpr const char* kickPattern = "x.....x.x.......";
        constexpr const char* snarePattern = "....x.......x...";
        constexpr const char* hatPattern = "x.x.x.x.x.x.x.x.";

        juce::Random random (drumSeed);
        auto* out = buffer.getWritePointer (0);
        const int numSamples = buffer.getNumSamples();
        const double samplesPerSixteenth = sampleRate * 60.0 / bpm / 4.0;
        float hatNoise = 0.0f;

        for (juce::int64 step = 0;; ++step)
        {
            const auto start = (juce::int64) std::llround ((double) step * samplesPerSixteenth);
            if (start >= numSamples)
                break;
            const auto slot = (size_t) (step % 16);
            if (kickPattern[slot] == 'x')
                addHit (out, numSamples, start, sampleRate, 0.6, kick);
            if (snarePattern[slot] == 'x')
                addHit (out, numSamples, start, sampleRate, 0.35, [&] (double t) { return snare (t, random); });
            if (hatPattern[slot] == 'x')
                addHit (out, numSamples, start, sampleRate, 0.08, [&] (double t) { return hat (t, random, hatNoise); });
        }
    }
} // namespace

std::optional<SignalSpec> parseSignalSpec (const juce::String& text)
{
    SignalSpec spec;
    if (text == "noise")
        spec.kind = SignalSpec::Kind::noise;
    else if (text == "clicks")
        spec.kind = SignalSpec::Kind::clicks;
    else if (text == "drums")
        spec.kind = SignalSpec::Kind::drums;
    else if (text == "impulse")
        spec.kind = SignalSpec::Kind::impulse;
    else if (text.startsWith ("sine:"))
    {
        const auto hz = parseNumber (text.fromFirstOccurrenceOf (":", false, false));
        if (! hz.has_value() || *hz <= 0.0)
            return std::nullopt;
        spec.kind = SignalSpec::Kind::sine;
        spec.sineHz = *hz;
    }
    else
        return std::nullopt;
    return spec;
}

void fillNoise (juce::AudioBuffer<float>& buffer, float level, juce::int64 seed)
{
    juce::Random random (seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out[i] = (random.nextFloat() * 2.0f - 1.0f) * level;
    }
}

juce::AudioBuffer<float> generateSignal (const SignalSpec& spec, int numChannels, int numSamples,
                                         double sampleRate, double bpm)
{
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), juce::jmax (0, numSamples));
    buffer.clear();
    if (numSamples <= 0)
        return buffer;

    auto* out = buffer.getWritePointer (0);
    switch (spec.kind)
    {
        case SignalSpec::Kind::noise:
        {
            juce::AudioBuffer<float> mono (1, numSamples);
            fillNoise (mono, noiseLevel, noiseSeed);
            buffer.copyFrom (0, 0, mono, 0, 0, numSamples);
            break;
        }
        case SignalSpec::Kind::sine:
        {
            const double increment = juce::MathConstants<double>::twoPi * spec.sineHz / sampleRate;
            for (int i = 0; i < numSamples; ++i)
                out[i] = sineLevel * (float) std::sin (increment * i);
            break;
        }
        case SignalSpec::Kind::clicks:
        {
            const double samplesPerBeat = sampleRate * 60.0 / bpm;
            for (juce::int64 beat = 0;; ++beat)
            {
                const auto n = (juce::int64) std::llround ((double) beat * samplesPerBeat);
                if (n >= numSamples)
                    break;
                out[n] = clickLevel;
            }
            break;
        }
        case SignalSpec::Kind::drums:
            fillDrums (buffer, sampleRate, bpm);
            break;
        case SignalSpec::Kind::impulse:
        {
            const auto n = (int) std::llround (impulseTimeSeconds * sampleRate);
            if (n < numSamples)
                out[n] = impulseLevel;
            break;
        }
    }

    copyToAllChannels (buffer);
    return buffer;
}

} // namespace Tavi::Tools
