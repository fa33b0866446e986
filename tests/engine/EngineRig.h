#pragma once

#include "engine/SpatialEngine.h"

#include <cmath>
#include <functional>
#include <vector>

namespace Tavi::EngineTesting
{

constexpr double defaultSampleRate = 48000.0;

// Settings with every effect neutral: a still source (MANUAL), no depth, doppler, air or
// crossover, fully wet. Tests switch on what they look at.
inline EngineSettings neutralSettings()
{
    EngineSettings s;
    s.mode = 5;
    s.sync = false;
    s.freeHz = 1.0f;
    s.radius = 1.0f;
    s.depth = 0.0f;
    s.doppler = 0.0f;
    s.air = 0.0f;
    s.monoBassHz = 0.0f;
    s.mix = 1.0f;
    s.manualX = 0.0f;
    s.manualY = 0.65f;
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

// One engine with its read-out and transport, and helpers to feed it.
struct EngineRig
{
    explicit EngineRig (double sampleRate = defaultSampleRate) { engine.prepare (sampleRate); }

    SpatialEngine engine;
    EngineReadout readout;
    EngineSettings settings = neutralSettings();
    double bpm = 120.0;
    bool isPlaying = false;
    double ppq = -1.0;

    void process (juce::AudioBuffer<float>& buffer)
    {
        engine.process (buffer, settings, { bpm, isPlaying, ppq }, readout);
    }

    // Runs silence until every ramp has reached the current settings, then clears the
    // audio history and motion (the ramps keep their values).
    void settle (int samples = 9600)
    {
        juce::AudioBuffer<float> silence (2, 480);
        for (int done = 0; done < samples; done += silence.getNumSamples())
        {
            silence.clear();
            process (silence);
        }
        engine.reset();
    }

    // Renders a stereo input in blocks; `beforeBlock` may change the settings at each block start.
    Stereo render (const Stereo& input, int blockSize = 512,
                   const std::function<void (int startSample)>& beforeBlock = {})
    {
        const int total = static_cast<int> (input.left.size());
        Stereo out { std::vector<float> (input.left.size()), std::vector<float> (input.left.size()) };
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, input.left[static_cast<size_t> (start + i)]);
                buffer.setSample (1, i, input.right[static_cast<size_t> (start + i)]);
            }
            if (beforeBlock)
                beforeBlock (start);
            process (buffer);
            for (int i = 0; i < n; ++i)
            {
                out.left[static_cast<size_t> (start + i)] = buffer.getSample (0, i);
                out.right[static_cast<size_t> (start + i)] = buffer.getSample (1, i);
            }
        }
        return out;
    }

    // Runs silent blocks for `samples` samples and returns the read-out source position.
    FieldPosition positionAfter (int samples, int blockSize = 480)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < samples;)
        {
            const int n = std::min (blockSize, samples - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            process (buffer);
            done += n;
        }
        return sourcePosition();
    }

    FieldPosition sourcePosition() const
    {
        return { EngineReadout::load (readout.sourceX), EngineReadout::load (readout.sourceY) };
    }
};

inline Stereo impulse (int length, float leftGain = 1.0f, float rightGain = 1.0f)
{
    Stereo s { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
    s.left[0] = leftGain;
    s.right[0] = rightGain;
    return s;
}

inline Stereo sine (int length, double hz, float leftGain, float rightGain, double sampleRate = defaultSampleRate)
{
    Stereo s { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const auto v = static_cast<float> (std::sin (2.0 * M_PI * hz * static_cast<double> (i) / sampleRate));
        s.left[i] = v * leftGain;
        s.right[i] = v * rightGain;
    }
    return s;
}

inline Stereo noise (int length, float gain, int seed = 1)
{
    juce::Random random (seed);
    Stereo s { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        s.left[i] = (random.nextFloat() * 2.0f - 1.0f) * gain;
        s.right[i] = (random.nextFloat() * 2.0f - 1.0f) * gain;
    }
    return s;
}

// Sum and energy of h[from] ... h[to - 1]; to = 0 means to the end.
inline double sum (const std::vector<float>& h, size_t from = 0, size_t to = 0)
{
    const auto end = h.begin() + static_cast<std::ptrdiff_t> (to == 0 ? h.size() : std::min (to, h.size()));
    double s = 0.0;
    for (auto it = h.begin() + static_cast<std::ptrdiff_t> (from); it < end; ++it)
        s += *it;
    return s;
}

inline double energy (const std::vector<float>& h, size_t from = 0, size_t to = 0)
{
    const auto end = h.begin() + static_cast<std::ptrdiff_t> (to == 0 ? h.size() : std::min (to, h.size()));
    double s = 0.0;
    for (auto it = h.begin() + static_cast<std::ptrdiff_t> (from); it < end; ++it)
        s += static_cast<double> (*it) * *it;
    return s;
}

// First moment of an impulse response: its group delay at 0 Hz, in samples.
inline double centroid (const std::vector<float>& h)
{
    double moment = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        moment += static_cast<double> (i) * h[i];
    return moment / sum (h);
}

// Group delay at 0 Hz of the one-pole low-pass y += (1 - k)(x - y).
inline double onePoleDelay (double k) { return k / (1.0 - k); }

// Frequency of a signal from its rising zero crossings between two sample indices.
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate = defaultSampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / static_cast<double> (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

} // namespace Tavi::EngineTesting
