#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tavi
{

// A text field that hands Up/Down and Return to its owner instead of editing with them.
class SearchTextEditor : public juce::TextEditor
{
public:
    std::function<void (int)> onArrowKey; // -1 Up, +1 Down
    std::function<void()> onReturn;

    bool keyPressed (const juce::KeyPress& key) override;
};

} // namespace Tavi
