#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Tavi::Theme
{

// The nearest plug-in editor among the component's ancestors (the component itself
// excluded), or nullptr. Menus opened with it as parent stay inside the plug-in window.
inline juce::AudioProcessorEditor* findEditorAncestor (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (c))
            return editor;
    return nullptr;
}

} // namespace Tavi::Theme
