#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Tavi::ToolTests
{

// What a finished tool run left: its exit code and the text of the stream that was read.
struct ToolRun
{
    int exitCode = -1;
    bool finished = false;
    juce::String output;

    juce::StringArray lines() const;
};

enum class Stream { stdErr, stdOut };

// Runs a tool and waits for it (up to a minute); reads only the chosen stream.
ToolRun runTool (const juce::StringArray& command, Stream stream = Stream::stdErr);

juce::StringArray renderCommand (const juce::StringArray& args);
juce::StringArray benchCommand (const juce::StringArray& args);
juce::StringArray presetsCommand (const juce::StringArray& args);

// A fresh empty folder under the temporary folder, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::StringArray fileNames() const;

    juce::File folder;
};

// Audio files for inputs, and reading outputs back.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 32);

struct ReadAudio
{
    bool ok = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> samples;
};

ReadAudio readAudio (const juce::File& file);

// The document inside a binary host state file (invalid when it is not one).
juce::ValueTree readStateFile (const juce::File& file);

// The plain value of one PARAM child of a state document; NaN when absent.
double stateParameter (const juce::ValueTree& state, const juce::String& id);

// Writes a one-track MIDI file at 480 ticks per quarter note.
bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& events);

} // namespace Tavi::ToolTests
