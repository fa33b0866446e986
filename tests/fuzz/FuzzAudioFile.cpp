// Arbitrary bytes as an audio input file of tavi-render (WAV, AIFF, FLAC or Ogg; headers of any
// claim), opened as the tool opens one. Whatever the bytes, opening gives a clear refusal or an
// input whose frames are no more than the header claims, and no more than the bytes can hold
// when uncompressed; reading them all, in blocks and at the end, returns and keeps in bounds.

#include "FuzzSupport.h"
#include "tools/common/AudioFiles.h"

using namespace Tavi;

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 1 << 20);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto result = juce::Result::ok();
    auto input = Tools::openAudioInput ([data, size] { return std::make_unique<juce::MemoryInputStream> (data, size, false); },
                                        "input", result);
    if (input.reader == nullptr)
    {
        Fuzzing::check (result.failed() && result.getErrorMessage().startsWith ("cannot read input: "), "a refusal names its cause",
                        result.getErrorMessage());
        return 0;
    }

    auto& reader = *input.reader;
    Fuzzing::check (result.wasOk(), "an opened input is ok");
    Fuzzing::check (input.heldFrames > 0 && input.heldFrames <= input.claimedFrames, "frames held", juce::String (input.heldFrames));
    Fuzzing::check (reader.numChannels == 1 || reader.numChannels == 2, "channels");
    Fuzzing::check (reader.sampleRate >= Tools::minSampleRate && reader.sampleRate <= Tools::maxSampleRate, "rate");
    const bool compressed = reader.getFormatName() == juce::FlacAudioFormat().getFormatName()
                         || reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName();
    if (! compressed)
        Fuzzing::check (input.heldFrames * reader.numChannels * (reader.bitsPerSample / 8) <= (juce::int64) size,
                        "uncompressed frames fit in the bytes", juce::String (input.heldFrames));

    // Read from the start as the renderer does, then the last block on its own.
    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto readAt = [&] (juce::int64 start)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, input.heldFrames - start);
        block.clear();
        reader.read (&block, 0, n, start, true, reader.numChannels > 1);
    };
    const auto limit = juce::jmin (input.heldFrames, (juce::int64) 1 << 20);
    for (juce::int64 start = 0; start < limit; start += blockSize)
        readAt (start);
    readAt (juce::jmax ((juce::int64) 0, input.heldFrames - blockSize));
    return 0;
}
