/*
 * Asks the play head once for its position and fills in tempo and quarter-note position
 * separately, so a host may supply one without the other.
 */
#include "plugin/HostTransport.h"

namespace Tavi
{

Transport readHostTransport (juce::AudioPlayHead* playHead)
{
    if (playHead == nullptr)
        return {};

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return {};

    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    return { bpm.hasValue() ? *bpm : Transport::defaultBpm, position->getIsPlaying(), ppq.hasValue() ? *ppq : -1.0 };
}

} // namespace Tavi
