#pragma once

#include "tools/common/AudioFiles.h"
#include "tools/common/TestSignals.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace Tavi::Tools
{

// Everything tavi-render was asked to do.
struct RenderOptions
{
    bool help = false;
    bool quiet = false;
    bool listParams = false;
    bool listPresets = false;

    // Input: a file, or a generated signal.
    juce::File inputFile;
    std::optional<SignalSpec> generate;
    double seconds = 4.0;
    double generateRate = 48000.0;
    bool mono = false;

    // Outputs; the audio output is absent when only lists, a state or a snapshot are wanted.
    std::optional<juce::File> outputFile;
    WavBits bits = WavBits::float32;
    std::optional<juce::File> plotFile;
    std::optional<juce::File> snapshotFile;
    std::optional<std::pair<int, int>> snapshotSize;
    juce::String snapshotShow; // "", "browser", "midimap" or "lfo:SLOT"
    float snapshotScale = 1.0f; // display scale: the image is the editor's size times this
    std::optional<juce::File> stateOutFile;

    // Processor set-up, applied in this order: state, preset, --set.
    std::optional<juce::File> stateInFile;
    juce::String preset;
    std::optional<juce::File> presetFile;
    std::optional<juce::File> hrtfFile;
    std::vector<std::pair<juce::String, juce::String>> sets;

    // Host simulation.
    double bpm = 120.0;
    bool playing = false;
    double ppqStart = 0.0;
    int blockSize = 512;
    bool tail = false;
    std::optional<juce::File> midiFile;
    bool midiPacing = true;

    bool rendersAudio() const noexcept { return outputFile.has_value(); }
};

// Parses argv; the result names the first bad argument.
juce::Result parseRenderOptions (int argc, const char* const* argv, RenderOptions& options);

juce::String renderUsage();

} // namespace Tavi::Tools
