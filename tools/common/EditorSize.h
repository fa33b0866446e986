#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi::Tools
{

// Sizes an editor within its own resize limits, as a user dragging its corner would.
inline void setSizeWithinLimits (juce::AudioProcessorEditor& editor, int width, int height)
{
    if (const auto* limits = editor.getConstrainer())
    {
        width = juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), width);
        height = juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), height);
    }
    editor.setSize (width, height);
}

} // namespace Tavi::Tools
