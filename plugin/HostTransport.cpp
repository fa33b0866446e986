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

    if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && *hostBpm >= minBpm && *hostBpm <= maxBpm)
        t.bpm = *hostBpm;
    t.isPlaying = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue())
        t.ppqPosition = *ppq;
    return t;
}

} // namespace Tavi
