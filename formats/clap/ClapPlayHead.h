#pragma once

#include <clap/events.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace Tavi::Clap
{

// The processor's play head: the host transport at the start of the current block. A block
// without transport information has no position.
class ClapPlayHead : public juce::AudioPlayHead
{
public:
    // Audio thread, before each block. nullptr: the host gave no transport for this block.
    void setTransport (const clap_event_transport_t* transportForBlock) noexcept
    {
        hasTransport = transportForBlock != nullptr;
        if (hasTransport)
            transport = *transportForBlock;
    }

    // Moves a playing transport on by numSamples, for the later parts of a block processed in parts.
    void advance (int numSamples, double sampleRate) noexcept
    {
        if (! hasTransport || (transport.flags & CLAP_TRANSPORT_IS_PLAYING) == 0 || ! (sampleRate > 0.0))
            return;

        const double seconds = numSamples / sampleRate;
        if ((transport.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            transport.song_pos_beats += (clap_beattime) std::llround (seconds * transport.tempo / 60.0 * (double) CLAP_BEATTIME_FACTOR);
        transport.song_pos_seconds += (clap_sectime) std::llround (seconds * (double) CLAP_SECTIME_FACTOR);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};

        const auto has = [this] (uint32_t flag) { return (transport.flags & flag) != 0; };
        const auto beats = [] (clap_beattime t) { return (double) t / (double) CLAP_BEATTIME_FACTOR; };
        const auto seconds = [] (clap_sectime t) { return (double) t / (double) CLAP_SECTIME_FACTOR; };

        PositionInfo info;
        info.setIsPlaying (has (CLAP_TRANSPORT_IS_PLAYING));
        info.setIsRecording (has (CLAP_TRANSPORT_IS_RECORDING));
        info.setIsLooping (has (CLAP_TRANSPORT_IS_LOOP_ACTIVE));

        if (has (CLAP_TRANSPORT_HAS_TEMPO))
            info.setBpm (transport.tempo);

        if (has (CLAP_TRANSPORT_HAS_BEATS_TIMELINE))
        {
            info.setPpqPosition (beats (transport.song_pos_beats));
            info.setPpqPositionOfLastBarStart (beats (transport.bar_start));
            info.setBarCount (transport.bar_number);
            if (has (CLAP_TRANSPORT_IS_LOOP_ACTIVE))
                info.setLoopPoints (LoopPoints { beats (transport.loop_start_beats), beats (transport.loop_end_beats) });
        }

        if (has (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE))
            info.setTimeInSeconds (seconds (transport.song_pos_seconds));

        if (has (CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && transport.tsig_num > 0 && transport.tsig_denom > 0)
            info.setTimeSignature (TimeSignature { transport.tsig_num, transport.tsig_denom });

        return info;
    }

private:
    clap_event_transport_t transport {};
    bool hasTransport = false;
};

} // namespace Tavi::Clap
