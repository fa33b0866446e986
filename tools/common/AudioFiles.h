#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace Tavi::Tools
{

// Sample formats of the WAV output.
enum class WavBits { int16, int24, float32 };

// "16", "24", "32f" (or "32"); false for anything else.
bool parseWavBits (const juce::String& text, WavBits& bits);
int bitsPerSample (WavBits bits) noexcept;
juce::String describe (WavBits bits);

// Opens an audio file for reading with the framework's basic formats (WAV, AIFF, FLAC, Ogg).
// Refuses missing, empty and non-audio files, files without samples, and more than two channels.
std::unique_ptr<juce::AudioFormatReader> openAudioInput (const juce::File& file, juce::Result& result);

// Streams blocks into a WAV file (an output's temporary file).
class WavFileWriter
{
public:
    juce::Result open (const juce::File& file, double sampleRate, int numChannels, WavBits bits);
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Completes the header and closes the file.
    juce::Result finish();

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File file;
    int numChannels = 0;
    int bytesPerSample = 0;
    juce::int64 samplesWritten = 0;
};

} // namespace Tavi::Tools
