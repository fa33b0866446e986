#pragma once

namespace Tavi
{

// The host's transport for one block, from the play head reading to the engine. The tempo is
// checked once, when the record is made: one outside 20..300 BPM, or not a number, becomes
// 120 BPM (it is replaced, not clamped to the edge), and then the position, which moves at the
// host's tempo, is dropped too: the motion runs on at 120 without per-block jumps.
struct Transport
{
    static constexpr double defaultBpm = 120.0;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 300.0;

    static constexpr bool isUsable (double bpm) noexcept { return bpm >= minBpm && bpm <= maxBpm; }
    static constexpr double usableTempo (double bpm) noexcept { return isUsable (bpm) ? bpm : defaultBpm; }

    constexpr Transport() noexcept = default;
    constexpr Transport (double hostBpm, bool playing, double ppq) noexcept
        : isPlaying (playing), ppqPosition (isUsable (hostBpm) ? ppq : -1.0), tempo (usableTempo (hostBpm))
    {
    }

    constexpr double bpm() const noexcept { return tempo; }

    bool isPlaying = false;
    double ppqPosition = -1.0; // quarter notes; -1 when the host gives none

private:
    double tempo = defaultBpm;
};

} // namespace Tavi
