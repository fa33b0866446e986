/*
 * Counts the sample frames of FLAC and Vorbis streams by decoding them to the end and discarding
 * the audio. Both libraries read through callbacks that recover the juce::InputStream from an
 * untyped pointer. libFLAC pushes decoded blocks into a write callback that adds to a shared
 * counter, while the Vorbis count is summed in a loop that pulls samples. Neither count rewinds
 * the stream first or takes ownership of it, so the stream must stand at its start.
 */
#include "tools/common/DecodedLength.h"

#include <FLAC/stream_decoder.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace Tavi::Tools
{

namespace
{
    struct FlacCount
    {
        juce::InputStream& stream;
        juce::int64 frames = 0;
    };

    FlacCount& flacCount (void* client) { return *static_cast<FlacCount*> (client); }

    // The request is capped at 1 MiB so that it fits the int that read takes; libFLAC asks again
    // after a short read. A negative result becomes 0 bytes, which ends the stream.
    FLAC__StreamDecoderReadStatus readFlac (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        *bytes = (size_t) juce::jmax (0, flacCount (client).stream.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20)));
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderSeekStatus seekFlac (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return flacCount (client).stream.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                            : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    FLAC__StreamDecoderTellStatus tellFlac (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) flacCount (client).stream.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    FLAC__StreamDecoderLengthStatus lengthFlac (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = (FLAC__uint64) flacCount (client).stream.getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    FLAC__bool eofFlac (const FLAC__StreamDecoder*, void* client) { return flacCount (client).stream.isExhausted(); }

    FLAC__StreamDecoderWriteStatus countFlacFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* client)
    {
        // The block size is in samples per channel, so a stereo block of 4096 adds 4096, not 8192.
        flacCount (client).frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC refuses to start without an error callback, so an empty one is given.
    void ignoreFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::InputStream& vorbisStream (void* source) { return *static_cast<juce::InputStream*> (source); }

    // Follows fread: the result counts items of size bytes, not bytes, hence the division and the
    // guard against a size of 0.
    size_t readVorbis (void* buffer, size_t size, size_t count, void* source)
    {
        const auto bytes = juce::jmin (size * count, (size_t) 1 << 20);
        return size == 0 ? 0 : (size_t) juce::jmax (0, vorbisStream (source).read (buffer, (int) bytes)) / size;
    }

    int seekVorbis (void* source, ogg_int64_t offset, int whence)
    {
        auto& stream = vorbisStream (source);
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
        return stream.setPosition (base + offset) ? 0 : -1;
    }

    // ov_clear calls this, but the stream belongs to the caller, so it is left open.
    int closeVorbis (void*) { return 0; }
    long tellVorbis (void* source) { return (long) vorbisStream (source).getPosition(); }
} // namespace

juce::int64 countFlacFrames (juce::InputStream& stream)
{
    FlacCount count { stream };
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return 0;
    FLAC__stream_decoder_set_md5_checking (decoder, false);
    // The result of the decoding is not looked at: if it stops early, the frames counted up to
    // there are returned.
    if (FLAC__stream_decoder_init_stream (decoder, readFlac, seekFlac, tellFlac, lengthFlac, eofFlac, countFlacFrame,
                                          nullptr, ignoreFlacError, &count)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_delete (decoder);
    return count.frames;
}

juce::int64 countVorbisFrames (juce::InputStream& stream)
{
    OggVorbis_File file {};
    const ov_callbacks callbacks { readVorbis, seekVorbis, closeVorbis, tellVorbis };
    if (ov_open_callbacks (&stream, &file, nullptr, 0, callbacks) != 0)
        return 0;

    juce::int64 frames = 0;
    for (;;)
    {
        float** samples = nullptr;
        int section = 0;
        const auto n = ov_read_float (&file, &samples, 4096, &section);
        // A hole is an interruption in the data that decoding can continue past. Other negative
        // results end the count as the end of the stream (0) does, keeping the frames so far.
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        frames += n;
    }
    ov_clear (&file);
    return frames;
}

} // namespace Tavi::Tools
