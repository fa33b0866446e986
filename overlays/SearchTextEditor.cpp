/*
 * Filters key presses ahead of juce::TextEditor: Up, Down and Return go to callbacks, and other
 * keys get the normal editing.
 */
#include "overlays/SearchTextEditor.h"

namespace Tavi
{

bool SearchTextEditor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (onArrowKey)
            onArrowKey (code == juce::KeyPress::upKey ? -1 : 1);
        // Consumed even when no callback is set.
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        if (onReturn)
            onReturn();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

} // namespace Tavi
