/*
 * Helpers for tests that drive the command line tools from outside: they build a command, run it
 * to its end, and read back what it wrote. Inputs are generated into a scratch folder as WAV or
 * MIDI files, and outputs are decoded again from disk, so a test judges the files themselves.
 * Failures come back as values such as a false flag, an invalid tree or NaN, and the test decides
 * what they mean.
 */
#include "TemporaryFolder.h"
#include "ToolTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace Tavi::ToolTests
{

juce::StringArray ToolRun::lines() const
{
    // Blank lines are dropped but lines of spaces are kept: "a", an empty line and "b" give two
    // entries.
    auto list = juce::StringArray::fromLines (output.trimEnd());
    list.removeEmptyStrings (false);
    return list;
}

ToolRun runTool (const juce::StringArray& command, Stream stream)
{
    ToolRun run;
    juce::ChildProcess process;
    // On a failed start the defaults stay, so finished is false and the exit code is -1.
    if (! process.start (command, stream == Stream::stdErr ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return run;

    // The tools write little, so the pipe never fills before they end.
    run.finished = process.waitForProcessToFinish (60000);
    // After a timeout the process is killed and its output is not read; the exit code stays -1,
    // which tells a hang from a tool that ended with an error.
    if (! run.finished)
    {
        process.kill();
        return run;
    }
    run.output = process.readAllProcessOutput();
    run.exitCode = (int) process.getExitCode();
    return run;
}

juce::StringArray renderCommand (const juce::StringArray& args)
{
    juce::StringArray command { TAVI_RENDER_PATH };
    command.addArray (args);
    return command;
}

juce::StringArray benchCommand (const juce::StringArray& args)
{
    juce::StringArray command { TAVI_BENCH_PATH };
    command.addArray (args);
    return command;
}

juce::StringArray presetsCommand (const juce::StringArray& args)
{
    juce::StringArray command { TAVI_PRESETS_PATH };
    command.addArray (args);
    return command;
}

ScratchFolder::ScratchFolder()
    : folder (Testing::makeTemporaryFolder ("tavi-tool-test"))
{
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

juce::StringArray ScratchFolder::fileNames() const
{
    // Hidden files included: a left-over temporary output would be one.
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // Directory order differs between systems; a case-sensitive sort lets tests compare against a
    // fixed list.
    names.sort (false);
    return names;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once it was created; until then the unique_ptr closes it on
    // the early returns.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

ReadAudio readAudio (const juce::File& file)
{
    ReadAudio result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return result;
    result.sampleRate = reader->sampleRate;
    result.numChannels = (int) reader->numChannels;
    result.bitsPerSample = (int) reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.samples.setSize (result.numChannels, (int) reader->lengthInSamples);
    // Integer samples are converted to float here, so the original format is known only from the
    // fields above.
    result.ok = reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

juce::ValueTree readStateFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

double stateParameter (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return (double) child["value"];
    // NaN compares unequal to everything, so an absent parameter cannot pass an equality check by
    // chance.
    return std::numeric_limits<double>::quiet_NaN();
}

bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& events)
{
    juce::MidiFile midi;
    // Event timestamps are taken as ticks, so a time of 480 lies one quarter note after the start.
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (events);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

} // namespace Tavi::ToolTests
