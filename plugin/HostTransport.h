#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi
{

// Tempo, transport state and song position for one block, as the engine takes them.
struct HostTransport
{
    static constexpr double defaultBpm = 120.0;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 300.0;

    double bpm = defaultBpm;
    bool isPlaying = false;
    double ppqPosition = -1.0;

    // A missing play head or position gives 120 BPM, stopped, position -1; a tempo outside
    // 20..300 BPM is replaced by 120 (not clamped to the edge), and then the position, which
    // moves at the host's tempo, is dropped too: the motion runs on at 120 without jumps.
    static HostTransport read (juce::AudioPlayHead* playHead);
};

} // namespace Tavi
