#pragma once

namespace Tavi
{

// The host's transport for one block, from the play head reading to the engine. The tempo is
// checked once, when the record is made: one outside 20..300 BPM, or not a number, becomes
// 120 BPM (it is replaced, not clamped to the edge).
struct Transport
{
    static constexpr double defaultBpm = 120.0;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 300.0;

    static constexpr double usableTempo (double bpm) noexcept
    {
        return bpm >= minBpm && bpm <= maxBpm ? bpm : defaultBpm;
    }

    constexpr Transport() noexcept = default;
    constexpr Transport (double hostBpm, bool playing, double ppq) noexcept
        : isPlaying (playing), ppqPosition (ppq), tempo (usableTempo (hostBpm))
    {
    }

    constexpr double bpm() const noexcept { return tempo; }

    bool isPlaying = false;
    double ppqPosition = -1.0; // quarter notes; -1 when the host gives none

private:
    double tempo = defaultBpm;
};

} // namespace Tavi
