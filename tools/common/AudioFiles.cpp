/*
 * Opens audio inputs with checks that do not rely on the header, and streams blocks into WAV
 * outputs. An input passes format, rate and channel checks first; then its real length is found,
 * by decoding a second stream for FLAC and Ogg, or from the bytes behind the first sample for
 * uncompressed data. A writer is used in the order open, write, finish, and only finish can tell
 * whether all the data reached the disk.
 */
#include "tools/common/AudioFiles.h"
#include "tools/common/DecodedLength.h"
#include "tools/common/PendingOutputFile.h"
#include "tools/common/RegularFiles.h"

namespace Tavi::Tools
{

bool parseWavBits (const juce::String& text, WavBits& bits)
{
    // On unknown text bits keeps its former value, so a caller's default survives.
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

namespace
{
    // Passes everything through, and keeps where the reader last moved to: an uncompressed
    // reader moves to the start of its sample data before it reads a frame.
    class PositionRecorder : public juce::InputStream
    {
    public:
        explicit PositionRecorder (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        int read (void* dest, int numBytes) override { return source->read (dest, numBytes); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override
        {
            // Recorded before the move is tried, so the value is the position asked for, even if
            // the source refuses it.
            lastPosition = position;
            return source->setPosition (position);
        }

        // -1 means that no move was seen since the last reset.
        juce::int64 lastPosition = -1;

    private:
        std::unique_ptr<juce::InputStream> source;
    };

    bool isReadableSampleFormat (const juce::AudioFormatReader& reader)
    {
        const auto bits = reader.bitsPerSample;
        // Float data passes only at 32 bits, so 64-bit floats are refused, as are odd integer
        // widths such as 12 bits.
        return reader.usesFloatingPointData ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    }

    juce::String describeSampleFormat (const juce::AudioFormatReader& reader)
    {
        return juce::String (reader.bitsPerSample) + "-bit " + (reader.usesFloatingPointData ? "float" : "integer");
    }
} // namespace

AudioInput openAudioInput (const std::function<std::unique_ptr<juce::InputStream>()>& openStream,
                           const juce::String& name, juce::Result& result)
{
    // Each refusal goes through here, so the caller gets an empty input with no reader along with
    // the message.
    auto fail = [&] (const juce::String& why)
    {
        result = juce::Result::fail ("cannot read " + name + ": " + why);
        return AudioInput {};
    };

    auto stream = openStream();
    if (stream == nullptr)
        return fail ("it cannot be opened");
    if (stream->getTotalLength() == 0)
        return fail ("the file is empty");

    // The recorder wraps the buffered stream and not the reverse: it must see the positions the
    // reader asks for, not the block reads of the buffer.
    auto recorder = std::make_unique<PositionRecorder> (std::make_unique<juce::BufferedInputStream> (stream.release(), 65536, true));
    // The reader takes over the recorder below, so this pointer is good only while the reader
    // lives.
    auto* positions = recorder.get();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioInput input;
    input.reader.reset (formats.createReaderFor (std::move (recorder)));
    auto& reader = input.reader;
    if (reader == nullptr)
        return fail ("not an audio file in a readable format (" + formats.getWildcardForAllFormats() + ")");

    const bool compressed = reader->getFormatName() == juce::FlacAudioFormat().getFormatName()
                         || reader->getFormatName() == juce::OggVorbisAudioFormat().getFormatName();
    if (! compressed && ! isReadableSampleFormat (*reader))
        return fail ("its samples are " + describeSampleFormat (*reader)
                     + "; only 8, 16, 24 and 32-bit integers and 32-bit floats are read");
    // Written as a negated range so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (! (reader->sampleRate >= minSampleRate && reader->sampleRate <= maxSampleRate))
        return fail ("its sample rate of " + juce::String (reader->sampleRate) + " Hz is outside "
                     + juce::String (minSampleRate) + " .. " + juce::String (maxSampleRate) + " Hz");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return fail ("it has " + juce::String (reader->numChannels) + " channels; only mono and stereo input is supported");
    if (reader->lengthInSamples <= 0)
        return fail ("it holds no audio");

    input.claimedFrames = reader->lengthInSamples;
    if (compressed)
    {
        // Counting runs through the whole stream, so it needs its own; the reader's stream stays
        // where it was.
        auto counted = openStream();
        if (counted == nullptr)
            return fail ("it cannot be opened");
        const auto frames = reader->getFormatName() == juce::FlacAudioFormat().getFormatName()
                              ? countFlacFrames (*counted)
                              : countVorbisFrames (*counted);
        input.heldFrames = juce::jmin (input.claimedFrames, frames);
    }
    else
    {
        // Reading the first frame moves the reader to the start of the samples; the bytes from
        // there to the end of the file are all the frames there can be.
        int first[2] {};
        int* channels[] { first, first + 1 };
        // Parsing the header already moved the stream; without this reset an old header position
        // could pass for the start of the samples.
        positions->lastPosition = -1;
        if (! reader->read (channels, 2, 0, 1, false) || positions->lastPosition < 0)
            return fail ("reading it failed");
        // 16-bit stereo gives 2 * 16 / 8 = 4 bytes per frame.
        const auto bytesPerFrame = (juce::int64) (reader->numChannels * reader->bitsPerSample / 8);
        const auto bytesAfterStart = juce::jmax ((juce::int64) 0, positions->getTotalLength() - positions->lastPosition);
        // If samples start at byte 44 of a 1044-byte file with 4-byte frames, 1000 / 4 = 250
        // frames are held, even if the header claims 1000. The division drops a partial last
        // frame, and the claim keeps chunks behind the samples from being counted.
        input.heldFrames = juce::jmin (input.claimedFrames, bytesAfterStart / bytesPerFrame);
    }
    // Catches a header that claims frames in a file that ends where its samples should begin.
    if (input.heldFrames <= 0)
        return fail ("it holds no audio");

    result = juce::Result::ok();
    return input;
}

AudioInput openAudioInput (const juce::File& file, juce::Result& result)
{
    juce::Result opened = juce::Result::ok();
    // A first open is made just for its message, which gives the exact cause; the overload below
    // would only say that the file cannot be opened.
    if (auto probe = openRegularFile (file, opened); probe == nullptr)
    {
        result = opened;
        return {};
    }
    return openAudioInput ([file] {
        juce::Result ignored = juce::Result::ok();
        return openRegularFile (file, ignored);
    }, quoted (file), result);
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
    // The stream opens an existing file at its end, so old content has to be cut off, or the new
    // header would land behind it.
    stream->setPosition (0);
    stream->truncate();

    juce::WavAudioFormat wav;
    // The writer takes the stream only on success; if none is created, the unique_ptr still closes
    // the file.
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
    // Counts frames, not single samples, and only those of blocks the writer accepted; finish()
    // multiplies by the channels.
    samplesWritten += numSamples;
    return true;
}

juce::Result WavFileWriter::finish()
{
    // True when open() failed or finish() was already called.
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + quoted (file));
    // This must come before the size check, since buffered data reaches the file only when the
    // stream closes.
    writer.reset(); // writes the header and closes the stream

    // The stream reports no error on close: a short file means the disk refused data.
    const auto dataBytes = samplesWritten * numChannels * bytesPerSample;
    // 1000 stereo frames at 24 bits need 1000 * 2 * 3 = 6000 bytes; the header comes on top, so a
    // complete file is always larger than this.
    if (file.getSize() < dataBytes)
        return juce::Result::fail ("cannot write " + quoted (file) + ": the file was cut short (disk full?)");
    return juce::Result::ok();
}

} // namespace Tavi::Tools
