#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace Tavi::Tools
{

// Sample formats of the WAV output.
enum class WavBits { int16, int24, float32 };

// "16", "24", "32f" (or "32"); false for anything else.
bool parseWavBits (const juce::String& text, WavBits& bits);
int bitsPerSample (WavBits bits) noexcept;
juce::String describe (WavBits bits);

// The sample rates the tools read and generate.
inline constexpr double minSampleRate = 1000.0, maxSampleRate = 768000.0;

// An audio input opened for reading with the framework's basic formats (WAV, AIFF, FLAC, Ogg):
// its reader, the frames its header claims and the frames it holds. No header is trusted: the
// frames held are those the file's bytes hold (uncompressed) or decode to (FLAC, Ogg), never
// more than the header claims; reading past them gives silence.
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimedFrames = 0;
    juce::int64 heldFrames = 0;

    bool isShort() const noexcept { return heldFrames < claimedFrames; }
};

// Opens a regular file. Refuses missing, empty and special files, what no format reads, sample
// formats the readers would turn into silence (WAV and AIFF samples other than 8, 16, 24 or
// 32-bit integers and 32-bit floats), rates outside minSampleRate..maxSampleRate, more than two
// channels, and files that hold no frames. Messages name the file and the cause.
AudioInput openAudioInput (const juce::File& file, juce::Result& result);

// The same over any bytes: openStream gives a new stream over them at each call (the reader
// keeps one, counting the frames of a compressed input takes another). name is for messages.
AudioInput openAudioInput (const std::function<std::unique_ptr<juce::InputStream>()>& openStream,
                           const juce::String& name, juce::Result& result);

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
