#pragma once

#include "plugin/TaviAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace Tavi::Testing
{

// A processor driven as a host drives it: a play head that advances with the blocks, an
// input generated sample by sample, parameter changes between blocks with the host told.
struct HostRenderRig
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    explicit HostRenderRig (double fs = 48000.0, int block = 512, bool keepLfos = false)
        : sampleRate (fs), blockSize (block)
    {
        processor.setPlayHead (&playHead);
        if (! keepLfos)
            for (int slot = 0; slot < numKnobSlots; ++slot)
                processor.lfoBank.setEnabled (slot, false);
    }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    // A change as a host or a MIDI mapping makes it: inside a gesture, the host told.
    void set (const char* id, float plainValue) { processor.setParameterPlain (id, plainValue, true); }

    // Renders `seconds` more of the input, appending to left and right.
    void render (double seconds)
    {
        const auto total = (int64_t) std::llround (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int64_t done = 0; done < total;)
        {
            const int n = (int) std::min<int64_t> (blockSize, total - done);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const auto t = (double) (sample + i) / sampleRate;
                buffer.setSample (0, i, input (t, 0));
                buffer.setSample (1, i, input (t, 1));
            }

            juce::AudioPlayHead::PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setPpqPosition (ppq);
            playHead.position = info;

            if (beforeBlock)
                beforeBlock (sample);
            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
            if (playing)
                ppq += (double) n / sampleRate * bpm / 60.0;
            sample += n;
            done += n;
        }
    }

    double sampleRate;
    int blockSize;
    TaviAudioProcessor processor;
    PlayHead playHead;

    // The input at time t (seconds) on a channel; a 200 Hz sine at 0.5 unless set.
    std::function<float (double t, int channel)> input = [] (double t, int) {
        return (float) (0.5 * std::sin (2.0 * M_PI * 200.0 * t));
    };
    std::function<void (int64_t sampleIndex)> beforeBlock; // runs before every block

    double bpm = 120.0;
    bool playing = false;
    double ppq = 0.0; // at the next block start; advances while playing
    int64_t sample = 0;
    std::vector<float> left, right;
};

// FNV-1a over the bits of both channels: a fingerprint of a render.
inline uint64_t renderHash (const std::vector<float>& left, const std::vector<float>& right)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto* channel : { &left, &right })
        for (const float v : *channel)
        {
            uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

} // namespace Tavi::Testing
