#pragma once

#include "engine/Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi
{

// The block's transport from the host's play head: tempo, playing state and position in
// quarter notes. A missing play head or position gives 120 BPM, stopped, position -1; the
// record itself replaces an unusable tempo by 120 and then drops the position too.
Transport readHostTransport (juce::AudioPlayHead* playHead);

} // namespace Tavi
