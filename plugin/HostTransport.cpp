#include "plugin/HostTransport.h"

namespace Tavi
{

HostTransport HostTransport::read (juce::AudioPlayHead* playHead)
{
    HostTransport t;
    if (playHead == nullptr)
        return t;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return t;

    const auto hostBpm = position->getBpm();
    const bool usableTempo = ! hostBpm.hasValue() || (*hostBpm >= minBpm && *hostBpm <= maxBpm);
    if (hostBpm.hasValue() && usableTempo)
        t.bpm = *hostBpm;
    t.isPlaying = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && usableTempo)
        t.ppqPosition = *ppq;
    return t;
}

} // namespace Tavi
