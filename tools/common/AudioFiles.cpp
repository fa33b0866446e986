#include "tools/common/AudioFiles.h"
#include "tools/common/PendingOutputFile.h"

namespace Tavi::Tools
{

bool parseWavBits (const juce::String& text, WavBits& bits)
{
    if (text == "16")
        bits = WavBits::int16;
    else if (text == "24")
        bits = WavBits::int24;
    else if (text == "32f" || text == "32")
        bits = WavBits::float32;
    else
        return false;
    return true;
}

int bitsPerSample (WavBits bits) noexcept
{
    switch (bits)
    {
        case WavBits::int16: return 16;
        case WavBits::int24: return 24;
        case WavBits::float32: return 32;
    }
    return 32;
}

juce::String describe (WavBits bits)
{
    return bits == WavBits::float32 ? "32-bit float" : juce::String (bitsPerSample (bits)) + "-bit";
}

std::unique_ptr<juce::AudioFormatReader> openAudioInput (const juce::File& file, juce::Result& result)
{
    auto fail = [&] (const juce::String& why) -> std::unique_ptr<juce::AudioFormatReader>
    {
        result = juce::Result::fail ("cannot read " + quoted (file) + ": " + why);
        return nullptr;
    };

    if (file.isDirectory())
        return fail ("it is a folder");
    if (! file.existsAsFile())
        return fail ("no such file");
    if (file.getSize() == 0)
        return fail ("the file is empty");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return fail ("not an audio file in a readable format (" + formats.getWildcardForAllFormats() + ")");
    if (reader->lengthInSamples <= 0)
        return fail ("it holds no audio");
    if (reader->sampleRate <= 0.0)
        return fail ("it has no valid sample rate");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return fail ("it has " + juce::String (reader->numChannels) + " channels; only mono and stereo input is supported");

    result = juce::Result::ok();
    return reader;
}

juce::Result WavFileWriter::open (const juce::File& target, double sampleRate, int channels, WavBits bits)
{
    file = target;
    numChannels = channels;
    bytesPerSample = bitsPerSample (bits) / 8;
    samplesWritten = 0;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + quoted (file) + ": " + stream->getStatus().getErrorMessage());
    stream->setPosition (0);
    stream->truncate();

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                       bitsPerSample (bits), {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");
    stream.release(); // now owned by the writer
    return juce::Result::ok();
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        return false;
    samplesWritten += numSamples;
    return true;
}

juce::Result WavFileWriter::finish()
{
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + quoted (file));
    writer.reset(); // writes the header and closes the stream

    // The stream reports no error on close: a short file means the disk refused data.
    const auto dataBytes = samplesWritten * numChannels * bytesPerSample;
    if (file.getSize() < dataBytes)
        return juce::Result::fail ("cannot write " + quoted (file) + ": the file was cut short (disk full?)");
    return juce::Result::ok();
}

} // namespace Tavi::Tools
