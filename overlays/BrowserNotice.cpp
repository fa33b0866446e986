/*
 * Shows a message in front of its siblings and counts down once; the timer and a click both end in
 * dismiss.
 */
#include "overlays/BrowserNotice.h"

#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"

namespace Tavi
{

BrowserNotice::BrowserNotice()
{
    setInterceptsMouseClicks (true, false);
    setVisible (false);
}

BrowserNotice::~BrowserNotice() = default;

void BrowserNotice::show (const juce::String& message)
{
    text = message;
    setVisible (true);
    toFront (false);
    repaint();
    // Starting a running timer restarts its countdown, so a newer message gets its full time.
    startTimer (showMilliseconds);
}

void BrowserNotice::dismiss()
{
    // A JUCE timer repeats until it is stopped.
    stopTimer();
    setVisible (false);
}

void BrowserNotice::paint (juce::Graphics& g)
{
    // Half a pixel in, the 1-pixel outline stays within the bounds.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Theme::popoverTop);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (Theme::warning.withAlpha (0.7f));
    g.drawRoundedRectangle (r, 7.0f, 1.0f);

    g.setFont (Theme::uiFont (12.0f, true));
    g.setColour (Theme::warning);
    g.drawFittedText (text, getLocalBounds().reduced (12, 0), juce::Justification::centredLeft, 1);
}

} // namespace Tavi
