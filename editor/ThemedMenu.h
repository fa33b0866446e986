#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tavi::Theme
{

// Shows a pop-up menu in the look of the component that opens it (JUCE draws a menu in its
// default look unless it is given one) and, unless the options name a parent, inside the
// plug-in window that holds that component.
void showThemedMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
                     std::function<void (int)> onResult);

// The plug-in editor that is the component or holds it, or nullptr.
juce::Component* findEditorOf (juce::Component* component);

} // namespace Tavi::Theme
