/*
 * Draws a progress line on stderr that overwrites itself by returning to the line's start. Updates
 * are thinned out by percentage and by time, and finishing blanks the line and turns the bar off
 * for good. The destructor finishes too, so an early return also clears the line.
 */
#include "tools/common/ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace Tavi::Tools
{

namespace
{
    constexpr int barWidth = 40;
    constexpr double redrawIntervalMs = 100.0;
}

bool ProgressBar::stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

ProgressBar::ProgressBar (juce::String text, bool enabled) : label (std::move (text)), active (enabled && stderrIsTerminal()) {}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double fraction)
{
    if (! active)
        return;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    // A skipped percentage is not stored, so a later update can still draw it. The initial -1 lets
    // 0% count as a change.
    if (percent == lastPercent || now - lastDrawMs < redrawIntervalMs)
        return;
    lastDrawMs = now;
    lastPercent = percent;
    draw (fraction);
}

void ProgressBar::draw (double fraction)
{
    // Rounds to the nearest cell, whereas the percentage is cut: 0.519 fills 21 of 40 cells beside
    // 51%.
    const int filled = juce::jlimit (0, barWidth, (int) (fraction * barWidth + 0.5));
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", barWidth - filled);
    std::fprintf (stderr, "\r%s [%s] %3d%%", label.toRawUTF8(), bar.toRawUTF8(), lastPercent);
    std::fflush (stderr);
}

// The 8 extra spaces cover the two brackets, the two spaces and the four characters of the
// percentage.
void ProgressBar::finish()
{
    if (! active)
        return;
    active = false;
    // Clear the line so later messages start clean.
    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", label.length() + barWidth + 8).toRawUTF8());
    std::fflush (stderr);
}

} // namespace Tavi::Tools
