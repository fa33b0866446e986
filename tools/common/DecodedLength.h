#pragma once

#include <juce_core/juce_core.h>

namespace Tavi::Tools
{

// The frames a compressed stream really decodes to, from its start to its end: the length its
// header gives (FLAC's stream info, Ogg's last granule position) may claim any length. Decoding
// runs through the system's libFLAC and libvorbisfile, which the audio readers use too; a
// stream they cannot open counts 0.
juce::int64 countFlacFrames (juce::InputStream& stream);
juce::int64 countVorbisFrames (juce::InputStream& stream);

} // namespace Tavi::Tools
