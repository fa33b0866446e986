/*
 * Computes test audio from the absolute sample index alone, with no oscillator or noise state
 * carried from one call to the next. A text spec is parsed into a kind and, for a sine, a
 * frequency; the generator writes the requested stretch of that signal into channel 0 and then
 * copies it to the other channels. Drums are summed from the hits whose sound can reach into the
 * stretch. The noise is looked up by stream and counter, so a hit cut by a block border continues
 * unchanged in the next block. Filling a buffer with noise bypasses the generator and uses one
 * stream per channel.
 */
#include "tools/common/TestSignals.h"
#include "tools/common/CommandLine.h"

#include <cmath>

namespace Tavi::Tools
{

namespace
{
    constexpr juce::uint64 noiseSeed = 0x7a71;
    constexpr juce::uint64 snareSeed = 0x5eed;
    constexpr juce::uint64 hatSeed = 0x4a7;

    // Counter-based white noise in -1..1: the n-th value of stream `seed` (splitmix64).
    float noiseAt (juce::uint64 seed, juce::uint64 n)
    {
        // The + 1 matters for seed 0 at n = 0: a state of zero would pass through all the mixing
        // steps as zero and come out as -1.
        auto z = seed * 0x9e3779b97f4a7c15ull + n + 1;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly. Scaled by 2 / 2^53 they span 0 to just under 2,
        // and the - 1.0 centres that on zero.
        return (float) ((double) (z >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }

    // A sine sweeping from 150 Hz down to 50 Hz, decaying over a few tenths of a second.
    float kick (double t)
    {
        constexpr double f0 = 150.0, f1 = 50.0, sweep = 0.045;
        // The phase is the integral of a frequency that falls exponentially from f0 to f1.
        // Multiplying the momentary frequency by t instead would bend the sweep. Once the sweep
        // has died away the phase is that of a plain 50 Hz sine, 4.5 turns ahead (100 Hz * 0.045
        // s).
        const double phase = juce::MathConstants<double>::twoPi
                             * (f1 * t + (f0 - f1) * sweep * (1.0 - std::exp (-t / sweep)));
        return (float) (0.6 * std::sin (phase) * std::exp (-t / 0.12));
    }

    // The tone decays faster than the noise (0.05 s against 0.07 s), so the end of the hit is
    // mostly noise.
    float snare (double t, float noise)
    {
        const double tone = std::sin (juce::MathConstants<double>::twoPi * 185.0 * t) * std::exp (-t / 0.05);
        return (float) (0.25 * tone + 0.3 * noise * std::exp (-t / 0.07));
    }

    // Differenced noise (bright), very short.
    float hat (double t, float noise, float previousNoise)
    {
        // Neighbouring values of -1..1 differ by up to 2, so the peak can reach 0.24, twice the
        // factor.
        return (float) (0.12 * (noise - previousNoise) * std::exp (-t / 0.012));
    }

    // One bar of sixteenths: kick on 1, the "and" of 2 and 3; snare on 2 and 4; hats on every eighth.
    constexpr const char* kickPattern = "x.....x.x.......";
    constexpr const char* snarePattern = "....x.......x...";
    constexpr const char* hatPattern = "x.x.x.x.x.x.x.x.";
    // Voices are cut off at these lengths, where the envelopes are nearly gone: the kick is at exp
    // (-5), about 0.7 % of its start. The kick has to stay the longest of them, since renderDrums
    // looks back by kickSeconds to find hits that are still sounding.
    constexpr double kickSeconds = 0.6, snareSeconds = 0.35, hatSeconds = 0.08;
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
        // "sine:440" gives 440 Hz. Zero is refused along with negative values and text that is no
        // number, because a 0 Hz sine would be silence.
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

SignalGenerator::SignalGenerator (const SignalSpec& s, double rate, double tempo) : spec (s), sampleRate (rate), bpm (tempo) {}

void SignalGenerator::renderDrums (float* out, juce::int64 start, int numSamples) const
{
    // Length of a sixteenth, kept fractional: 6000 samples at 48 kHz and 120 BPM.
    const double samplesPerStep = sampleRate * 60.0 / bpm / 4.0;
    const auto end = start + numSamples;
    const auto longest = (juce::int64) (kickSeconds * sampleRate);
    // Starts early enough to catch a kick that began before the block. With 6000 samples a step
    // and a kick of 28800, a block at 60000 starts from step 5 (31200 / 6000 = 5.2). The clamp to
    // 0 means nothing sounds before the signal begins, and it keeps the pattern index below from
    // going negative.
    const auto firstStep = juce::jmax ((juce::int64) 0, (juce::int64) std::floor ((double) (start - longest) / samplesPerStep));

    for (auto step = firstStep;; ++step)
    {
        // Rounded from the step number each time, not added up, so blocks of different sizes place
        // a hit on the same sample and no error builds up over a long signal.
        const auto hitStart = (juce::int64) std::llround ((double) step * samplesPerStep);
        if (hitStart >= end)
            break;
        const auto slot = (size_t) (step % 16);

        // Adds one voice of this step to the part of the hit that falls into the block.
        auto addVoice = [&] (double seconds, auto&& voice)
        {
            // A hit that ended before the block gives from > to and adds nothing. The voice is
            // handed its position within the hit, not within the block.
            const auto from = juce::jmax (start, hitStart);
            const auto to = juce::jmin (end, hitStart + (juce::int64) (seconds * sampleRate));
            for (auto n = from; n < to; ++n)
                out[n - start] += voice ((juce::uint64) (n - hitStart), (double) (n - hitStart) / sampleRate);
        };

        // Gives each step 2^20 noise values of its own, far more than the 16800 a snare uses at 48
        // kHz, so successive hits differ while a re-rendered hit repeats exactly.
        const auto stream = (juce::uint64) step << 20;
        if (kickPattern[slot] == 'x')
            addVoice (kickSeconds, [] (juce::uint64, double t) { return kick (t); });
        if (snarePattern[slot] == 'x')
            addVoice (snareSeconds, [&] (juce::uint64 i, double t) { return snare (t, noiseAt (snareSeed, stream + i)); });
        // The first sample of a hat has no predecessor within its hit, so 0 stands in for it; i -
        // 1 would reach outside this step's stretch of the stream.
        if (hatPattern[slot] == 'x')
            addVoice (hatSeconds, [&] (juce::uint64 i, double t)
                      { return hat (t, noiseAt (hatSeed, stream + i), i > 0 ? noiseAt (hatSeed, stream + i - 1) : 0.0f); });
    }
}

void SignalGenerator::render (juce::AudioBuffer<float>& dest, int numChannels, juce::int64 start, int numSamples) const
{
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // The output begins at sample 0 of dest whatever start is; start selects the position in the
    // signal. dest must already have room for numChannels and numSamples.
    auto* out = dest.getWritePointer (0);
    // Needed because clicks and the impulse set single samples and the drum voices add to what is
    // there.
    juce::FloatVectorOperations::clear (out, numSamples);

    switch (spec.kind)
    {
        case SignalSpec::Kind::noise:
            for (int i = 0; i < numSamples; ++i)
                out[i] = noiseLevel * noiseAt (noiseSeed, (juce::uint64) (start + i));
            break;

        case SignalSpec::Kind::sine:
        {
            // The phase is taken from the absolute index, so consecutive blocks join without a
            // jump.
            const double increment = juce::MathConstants<double>::twoPi * spec.sineHz / sampleRate;
            for (int i = 0; i < numSamples; ++i)
                out[i] = sineLevel * (float) std::sin (increment * (double) (start + i));
            break;
        }

        case SignalSpec::Kind::clicks:
        {
            const double samplesPerBeat = sampleRate * 60.0 / bpm;
            // Begins with the beat at or before start, which may lie outside the block and is then
            // skipped below. At 24000 samples a beat and start 30000, beat 1 (24000) is passed
            // over and beat 2 (48000) is the first candidate.
            for (auto beat = (juce::int64) std::floor ((double) start / samplesPerBeat);; ++beat)
            {
                const auto n = (juce::int64) std::llround ((double) beat * samplesPerBeat);
                if (n >= start + numSamples)
                    break;
                if (n >= start)
                    out[n - start] = clickLevel;
            }
            break;
        }

        case SignalSpec::Kind::drums:
            renderDrums (out, start, numSamples);
            break;

        case SignalSpec::Kind::impulse:
        {
            // Sample 4800 at 48 kHz; a block that does not contain it stays silent.
            const auto n = (juce::int64) std::llround (impulseTimeSeconds * sampleRate);
            if (n >= start && n < start + numSamples)
                out[n - start] = impulseLevel;
            break;
        }
    }

    for (int ch = 1; ch < numChannels; ++ch)
        dest.copyFrom (ch, 0, dest, 0, 0, numSamples);
}

juce::AudioBuffer<float> generateSignal (const SignalSpec& spec, int numChannels, int numSamples,
                                         double sampleRate, double bpm)
{
    // One channel at least, because render writes through channel 0; a negative length becomes an
    // empty buffer.
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), juce::jmax (0, numSamples));
    SignalGenerator (spec, sampleRate, bpm).render (buffer, buffer.getNumChannels(), 0, buffer.getNumSamples());
    return buffer;
}

void fillNoise (juce::AudioBuffer<float>& buffer, float level, juce::uint64 seed)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        // The shift leaves 256 channel numbers per seed before the streams of neighbouring seeds
        // meet: seed 3, channel 1 is stream 769.
        const auto stream = (seed << 8) + (juce::uint64) ch;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            out[i] = level * noiseAt (stream, (juce::uint64) i);
    }
}

} // namespace Tavi::Tools
