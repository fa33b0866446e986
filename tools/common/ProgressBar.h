#pragma once

#include <juce_core/juce_core.h>

namespace Tavi::Tools
{

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar
{
public:
    ProgressBar (juce::String label, bool enabled);
    ~ProgressBar();

    // fraction 0..1; redraws at most a few times a second.
    void update (double fraction);
    void finish();

    static bool stderrIsTerminal();

private:
    void draw (double fraction);

    juce::String label;
    bool active;
    double lastDrawMs = 0.0;
    int lastPercent = -1;
};

} // namespace Tavi::Tools
