#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>

namespace Tavi::Tools
{

// Whether an X display can be opened (the editor needs one to be drawn); the reason if not.
juce::Result checkDisplayAvailable();

// Creates the processor's editor, opens the overlay named by show ("", "browser", "midimap"
// or "lfo:SLOT"), lets its timers run briefly, and draws it into an image at the display
// scale (the image is the editor's size times it).
juce::Result snapshotEditor (juce::AudioProcessor& processor, std::optional<std::pair<int, int>> size,
                             const juce::String& show, float scale, juce::Image& image);

} // namespace Tavi::Tools
