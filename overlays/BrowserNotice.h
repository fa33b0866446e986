#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tavi
{

// A one-line message over the foot of the browser's list, in the warning colour: what failed
// and why. It hides itself after a few seconds, or on a click.
class BrowserNotice : public juce::Component, private juce::Timer
{
public:
    static constexpr int showMilliseconds = 6000;

    BrowserNotice();
    ~BrowserNotice() override;

    void show (const juce::String& text);
    void dismiss();
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override { dismiss(); }

private:
    void timerCallback() override { dismiss(); }

    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserNotice)
};

} // namespace Tavi
