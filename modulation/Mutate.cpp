#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

// Placeholder until Mutate lands.
void TaviAudioProcessor::mutate (bool) {}

} // namespace Tavi
