#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace Tavi::Bench
{

// What the open editor costs the message thread: a real editor driven by its own 60 Hz
// timer and painted off-screen (only what it invalidates, when it invalidates it, as a
// window would), while an audio thread renders the processor in real time.
struct EditorBenchSettings
{
    double seconds = 3.0; // timed wall-clock seconds per state
    int width = 780;
    int height = 610;
    float scale = 1.0f;
};

struct EditorBenchRow
{
    juce::String state;          // "idle", "still" or "moving"
    int width = 0, height = 0;   // the editor's size after its resize limits
    float scale = 1.0f;
    double seconds = 0.0;        // timed wall-clock seconds
    int frames = 0;              // frames of 1/60 s in the timed stretch (the editor's tick)
    int painted = 0;             // paints the editor asked for
    double paintedShare = 0.0;   // painted pixels per frame, as a share of the window
    double cpuMsPerSecond = 0.0; // message-thread CPU per wall-clock second
    double cpuMsPerFrame = 0.0;
};

// Measures the three states in turn; each row goes to onRow as soon as it is measured.
std::vector<EditorBenchRow> runEditorBench (const EditorBenchSettings& settings,
                                            const std::function<void (const EditorBenchRow&)>& onRow = {});

juce::String editorTableHeader();
juce::String editorTableLine (const EditorBenchRow& row);
juce::String editorRowsToJson (const std::vector<EditorBenchRow>& rows);

} // namespace Tavi::Bench
