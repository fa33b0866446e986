/*
 * Opens pop-up menus that match their owner and finds the plug-in editor around a component.
 */
#include "editor/ThemedMenu.h"
#include "editor/EditorAncestor.h"

namespace Tavi::Theme
{

juce::Component* findEditorOf (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (component))
        return editor;
    return findEditorAncestor (*component);
}

void showThemedMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
                     std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&owner.getLookAndFeel());
    // A parent chosen by the caller is kept; without an editor the options stay as they were.
    if (options.getParentComponent() == nullptr)
        if (auto* editor = findEditorOf (&owner))
            options = options.withParentComponent (editor);
    // Returns at once; the callback gets the chosen item's id later, or 0 if the menu is
    // dismissed.
    menu.showMenuAsync (options, std::move (onResult));
}

} // namespace Tavi::Theme
