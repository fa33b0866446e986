/*
 * Stands in for a host around an audio processor: it derives a musical position from a count of
 * rendered samples, and sets a processor's buses, offline flag and block settings. The position
 * moves only when the caller sets a new sample count. The layout step does not call prepareToPlay,
 * which is left to the caller.
 */
#include "tools/common/HostPlayHead.h"

#include <cmath>

namespace Tavi::Tools
{

HostPlayHead::HostPlayHead (double rate, double tempo, bool isPlaying, double startPpq)
    : sampleRate (rate), bpm (tempo), playing (isPlaying), ppqStart (startPpq)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    const auto samples = playing ? samplePosition : 0;
    const double seconds = (double) samples / sampleRate;
    // At 48000 Hz and 120 bpm from quarter note 0, sample 120000 is 2.5 s, so ppq is 5, the last
    // bar started at 4 and the bar count is 1.
    const double ppq = ppqStart + seconds * bpm / 60.0;

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setIsPlaying (playing);
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    // floor rather than a cast, so a negative start rounds down too: ppq -1 lies in the bar that
    // starts at -4.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setBarCount ((juce::int64) std::floor (ppq / 4.0));
    return info;
}

juce::Result setUpHostLayout (juce::AudioProcessor& processor, int numInputChannels,
                              double sampleRate, int blockSize, bool offline)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // Plug-ins with extra (e.g. side-chain) buses keep them as they are.
    for (int i = 1; i < processor.getBusCount (true); ++i)
        layout.inputBuses.add (processor.getBus (true, i)->getCurrentLayout());
    for (int i = 1; i < processor.getBusCount (false); ++i)
        layout.outputBuses.add (processor.getBus (false, i)->getCurrentLayout());

    // The bus counts are tested first because the layout always describes a main input and a main
    // output.
    if (processor.getBusCount (true) < 1 || processor.getBusCount (false) < 1 || ! processor.setBusesLayout (layout))
        return juce::Result::fail (juce::String ("the processor refuses a ")
                                   + (numInputChannels == 1 ? "mono" : "stereo") + "-in/stereo-out layout");

    processor.setNonRealtime (offline);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    return juce::Result::ok();
}

} // namespace Tavi::Tools
