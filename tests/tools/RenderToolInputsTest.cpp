// tavi-render's untrusted inputs: audio headers that lie, sample formats no reader handles,
// special files, states the plug-in refuses, MIDI files, and signals at any moment.

#include "ToolTestSupport.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"
#include "tools/common/MidiSchedule.h"
#include "tools/common/TestSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program; the signal test passes it on so that the
// spawned tool inherits this environment.
extern char** environ;

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    // A PCM WAV header: the data chunk claims claimedBytes, followed by dataBytes of samples.
    juce::MemoryBlock rawWav (int channels, int rate, int bits, int format, juce::uint32 claimedBytes, size_t dataBytes)
    {
        // The claimed size goes into the header and dataBytes decides what is really written.
        // Keeping the two apart lets a case build a truthful file, a truncated one or one with no
        // samples at all.
        juce::MemoryOutputStream out;
        // Integer division, so odd sample sizes round down: 2 channels of 7 bits give 14 / 8 = 1
        // byte, while 2 channels of 24 bits give 6.
        const auto frameBytes = channels * bits / 8;
        out.write ("RIFF", 4);
        // 36 is the rest of the header after this field: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data chunk's own header. The sum is made in 64 bits and capped, because
        // 0xfffffff0 + 36 would wrap to a tiny number in 32 bits.
        out.writeInt ((int) (juce::uint32) juce::jmin ((juce::uint64) 0xffffffff, 36 + (juce::uint64) claimedBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) format);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (rate * frameBytes);
        out.writeShort ((short) frameBytes);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedBytes);
        // A fixed pattern of changing bytes: the samples are the same in every run, and not
        // silence.
        for (size_t i = 0; i < dataBytes; ++i)
            out.writeByte ((char) (i * 37));
        return out.getMemoryBlock();
    }

    // An AIFF header (big-endian PCM at 48 kHz): the sample data chunk claims claimedFrames,
    // followed by dataBytes of samples.
    juce::MemoryBlock rawAiff (int channels, int bits, juce::uint32 claimedFrames, size_t dataBytes)
    {
        juce::MemoryOutputStream out;
        const auto frameBytes = channels * bits / 8;
        out.write ("FORM", 4);
        // After this field come AIFF (4 bytes), the COMM chunk (8 + 18 = 26) and the SSND header
        // with its two words (16). 48000 claimed frames of 4 bytes give 46 + 192000 = 192046.
        out.writeIntBigEndian ((int) (4 + 26 + 16 + claimedFrames * (juce::uint32) frameBytes));
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) claimedFrames);
        out.writeShortBigEndian ((short) bits);
        const unsigned char rate48k[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        out.write (rate48k, 10);
        out.write ("SSND", 4);
        // The 8 counts the two zero words below, the chunk's offset and block size, which belong
        // to the SSND chunk and come before the samples.
        out.writeIntBigEndian ((int) (8 + claimedFrames * (juce::uint32) frameBytes));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        for (size_t i = 0; i < dataBytes; ++i)
            out.writeByte ((char) (i * 37));
        return out.getMemoryBlock();
    }

    // Frames any text the way a saved state is framed, so the refusal comes from the XML inside
    // and not from the wrapping.
    juce::MemoryBlock wrappedState (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // The length includes the zero byte written last: the 13 characters of <OtherState/> are
        // stored as 14.
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Holds one good stereo input and a FIFO. Further files are made by the tests themselves
    // through write().
    class RenderToolInputs : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto sine = Tools::generateSignal ({ Tools::SignalSpec::Kind::sine, 440.0 }, 2, 4800, 48000.0, 120.0);
            ASSERT_TRUE (writeWav (scratch.file ("in.wav"), sine, 48000.0));
            // Opening a FIFO for reading normally blocks until somebody opens it for writing, and
            // nobody does here. A tool that opened it before checking the file's type would hang.
            ASSERT_EQ (::mkfifo (path ("fifo").toRawUTF8(), 0600), 0);
        }

        juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

        // Returns the path so that a file can be created in the middle of an argument list. A
        // helper that returns a value cannot use ASSERT, hence EXPECT.
        juce::String write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            EXPECT_TRUE (scratch.file (name).replaceWithData (bytes.getData(), bytes.getSize()));
            return path (name);
        }

        ScratchFolder scratch;
    };
} // namespace

// A file the tool cannot use: exit 1, one line naming the cause, no output and no temporary file.
TEST_F (RenderToolInputs, RefusesFilesItCannotUse)
{
    TaviAudioProcessor processor;
    juce::MemoryBlock validState;
    processor.getStateInformation (validState);
    // Starts as a state the processor itself wrote and is padded with zeros to one byte above the
    // limit, so size is the reason to refuse it.
    juce::MemoryBlock bigState (validState);
    bigState.setSize ((size_t) maxHostStateBytes + 1, true);

    const auto in = path ("in.wav");
    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* mention;
    };
    // Building this table also writes the files it names. The big preset holds (1 << 20) + 1 =
    // 1048577 bytes, one more than 1 MB. The MIDI literal contains zero bytes, so its length of 26
    // has to be given.
    const std::vector<Case> cases {
        { "preset file a FIFO", { "--preset-file", path ("fifo"), in, path ("out.wav") }, "not a regular file" },
        { "preset file the zero device", { "--preset-file", "/dev/zero", in, path ("out.wav") }, "not a regular file" },
        // Its text was read one byte past the end of the file's bytes (seen under AddressSanitizer).
        { "preset file holding only a byte-order mark", { "--preset-file", write ("bom.tavipreset", juce::MemoryBlock ("\xef\xbb\xbf", 3)), in, path ("out.wav") }, "preset" },
        { "preset file above 1 MB", { "--preset-file", write ("big.tavipreset", juce::MemoryBlock ((1 << 20) + 1, true)), in, path ("out.wav") }, "larger than" },
        { "state a FIFO", { "--state-in", path ("fifo"), in, path ("out.wav") }, "not a regular file" },
        { "state the zero device", { "--state-in", "/dev/zero", in, path ("out.wav") }, "not a regular file" },
        { "state above the cap", { "--state-in", write ("big.state", bigState), in, path ("out.wav") }, "larger than" },
        // Before, the framework's raw parser hung on this one and overflowed its stack on the next.
        { "state with a processing instruction before text", { "--state-in", write ("pi.state", wrappedState ("<TaviState><a>x<?pi?>y</a></TaviState>")), in, path ("out.wav") }, "would restore" },
        { "state nested 100 000 deep", { "--state-in", write ("deep.state", wrappedState ("<TaviState>" + juce::String::repeatedString ("<a>", 100000) + "</TaviState>")), in, path ("out.wav") }, "would restore" },
        { "state of another root", { "--state-in", write ("other.state", wrappedState ("<OtherState/>")), in, path ("out.wav") }, "would restore" },
        { "state with a duplicate attribute", { "--state-in", write ("dup.state", wrappedState ("<TaviState a=\"1\" a=\"2\"/>")), in, path ("out.wav") }, "would restore" },
        { "MIDI file a FIFO", { "--midi", path ("fifo"), in, path ("out.wav") }, "not a regular file" },
        { "MIDI file with time division 0", { "--midi", write ("zero.mid", juce::MemoryBlock ("MThd\0\0\0\6\0\0\0\1\0\0MTrk\0\0\0\4\0\xff\x2f\0", 26)), in, path ("out.wav") }, "time division" },
        { "input a FIFO", { path ("fifo"), path ("out.wav") }, "not a regular file" },
        { "input the zero device", { "/dev/zero", path ("out.wav") }, "not a regular file" },
        { "7-bit WAV", { write ("seven.wav", rawWav (2, 48000, 7, 1, 4800, 4800)), path ("out.wav") }, "7-bit" },
        { "12-bit WAV", { write ("twelve.wav", rawWav (2, 48000, 12, 1, 4800, 4800)), path ("out.wav") }, "12-bit" },
        { "64-bit float WAV", { write ("double.wav", rawWav (2, 48000, 64, 3, 4800, 4800)), path ("out.wav") }, "readable format" },
        { "7-bit mono AIFF", { write ("seven.aiff", rawAiff (1, 7, 100, 100)), path ("out.wav") }, "7-bit" },
        { "WAV at 1 MHz", { write ("fast.wav", rawWav (2, 1000000, 16, 1, 4800, 4800)), path ("out.wav") }, "sample rate" },
        { "WAV header without data", { write ("nodata.wav", rawWav (2, 48000, 16, 1, 4800, 0)), path ("out.wav") }, "no audio" },
    };

    // Taken after the table is built, because write() has added files to the folder by then.
    const auto before = scratch.fileNames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (renderCommand (c.args));
        // A run that does not finish ends the whole test here, since its exit code and output
        // would mean nothing.
        ASSERT_TRUE (run.finished) << "it hung";
        // Exactly 1, stricter than non-zero.
        EXPECT_EQ (run.exitCode, 1);
        ASSERT_EQ (run.lines().size(), 1) << run.output;
        EXPECT_TRUE (run.lines()[0].startsWith ("tavi-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.mention)) << run.output;
        EXPECT_EQ (scratch.fileNames(), before);
    }
}

// A header that claims more than the file holds renders what the file holds, with a warning.
TEST_F (RenderToolInputs, RendersWhatAShortFileHolds)
{
    // A FLAC file cut in half.
    juce::AudioBuffer<float> noise (2, 48000);
    // The fixed seed makes the same noise each time. Noise compresses badly, so half of the FLAC
    // file still holds plenty of frames.
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MemoryBlock flac;
    {
        // The writer owns the stream, and destroying both at the end of this scope completes the
        // FLAC data in the memory block. Taking the block's size earlier could miss what was still
        // buffered.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (flac, false), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    }
    // The stream header stays whole and still claims 48000 frames, while the frames in the second
    // half are gone.
    const auto halfFlac = juce::MemoryBlock (flac.getData(), flac.getSize() / 2);

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        const char* extension;
        int framesHeld; // -1: only fewer than claimed
        bool warns;
    };
    // The first WAV claims 480000 bytes, or 120000 frames of 4 bytes, but holds 19200 bytes, or
    // 4800 frames. In the 24-bit case the 5 bytes left over are less than a 6-byte frame and must
    // be dropped, so 4800 remain. The last case claims exactly what it holds and must not warn.
    const Case cases[] {
        { "WAV cut short", rawWav (2, 48000, 16, 1, 480000, 4800 * 4), ".wav", 4800, true },
        { "WAV claiming 4 GB", rawWav (2, 48000, 16, 1, 0xfffffff0u, 4800 * 4), ".wav", 4800, true },
        { "WAV with a partial last frame", rawWav (2, 48000, 24, 1, 480000, 4800 * 6 + 5), ".wav", 4800, true },
        { "AIFF cut short", rawAiff (2, 16, 48000, 4800 * 4), ".aiff", 4800, true },
        { "FLAC cut in half", halfFlac, ".flac", -1, true },
        { "WAV holding what it claims", rawWav (1, 48000, 8, 1, 4800, 4800), ".wav", 4800, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The extension is kept because it differs by format. Cases of the same format overwrite
        // each other's input, and out.wav is replaced on each pass.
        const auto input = write (juce::String ("short") + c.extension, c.file);
        const auto run = runTool (renderCommand ({ input, path ("out.wav") }));
        ASSERT_TRUE (run.finished);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Without --quiet a successful run prints one line, and a warning comes before it as a
        // second.
        ASSERT_EQ (run.lines().size(), c.warns ? 2 : 1) << run.output;
        if (c.warns)
            EXPECT_TRUE (run.lines()[0].startsWith ("tavi-render: warning: ") && run.lines()[0].contains ("its header claims"))
                << run.output;

        const auto out = readAudio (scratch.file ("out.wav"));
        ASSERT_TRUE (out.ok);
        // How many FLAC frames survive the cut depends on the encoder, so that case only has to
        // give between 1 and 47999.
        if (c.framesHeld >= 0)
            EXPECT_EQ (out.samples.getNumSamples(), c.framesHeld);
        else
            EXPECT_LT (out.samples.getNumSamples(), noise.getNumSamples());
        EXPECT_GT (out.samples.getNumSamples(), 0);
    }
}

// Metadata chunks whose counts and sizes the framework's readers trusted: a 4 GB allocation for
// a few bytes, and AIFF comment chunks that each looped 65 535 times (1000 of them: minutes).
TEST_F (RenderToolInputs, MetadataChunksAreReadWithinTheFile)
{
    // The audio part is honest, 19200 bytes claimed and held, so only the chunk appended below can
    // cause trouble.
    auto wav = rawWav (2, 48000, 16, 1, 4800 * 4, 4800 * 4);
    juce::MemoryOutputStream smpl;
    smpl.write ("smpl", 4);
    // Claims almost 4 GB, although just 64 bytes follow.
    smpl.writeInt ((int) 0xfffffff0);
    smpl.writeRepeatedByte (0, 64);
    wav.append (smpl.getData(), smpl.getDataSize());
    // The size field leaves out the first 8 bytes: 44 + 19200 + 72 bytes in all give 19308. With
    // the old value, 19236, the added chunk would lie outside the RIFF and a reader could skip it.
    const juce::uint32 riffSize = (juce::uint32) wav.getSize() - 8;
    wav.copyFrom (&riffSize, 4, 4);

    // Each comment chunk appended to this file is 10 bytes long: its data is only a two-byte count
    // of 65535, with no comment behind it.
    auto aiff = rawAiff (2, 16, 4800, 4800 * 4);
    for (int i = 0; i < 1000; ++i)
        aiff.append ("COMT\0\0\0\2\xff\xff", 10);
    // The same correction as for the WAV, but AIFF sizes are big-endian, so the bytes are swapped
    // before the copy.
    const juce::uint32 formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) aiff.getSize() - 8);
    aiff.copyFrom (&formSize, 4, 4);

    for (const auto& [name, bytes] : { std::pair { "smpl.wav", wav }, std::pair { "comments.aiff", aiff } })
    {
        SCOPED_TRACE (name);
        const auto run = runTool (renderCommand ({ "--quiet", write (name, bytes), path ("out.wav") }));
        ASSERT_TRUE (run.finished) << "it hung";
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The metadata is bad but the audio is whole, so all 4800 frames must come through.
        EXPECT_EQ (readAudio (scratch.file ("out.wav")).samples.getNumSamples(), 4800);
    }
}

// 100 000 events on one tick used to take 12 s to schedule (each insertion scanned the block).
TEST_F (RenderToolInputs, ManyMidiEventsOnOneTickAreAllDelivered)
{
    // Event i carries controller 1 + i % 100 and value i % 128, so event 250 is controller 51 with
    // value 122. A pair repeats only after 3200 events, so a lost or swapped neighbour shows.
    juce::MidiMessageSequence events;
    for (int i = 0; i < 100000; ++i)
        events.addEvent (juce::MidiMessage::controllerEvent (1, 1 + i % 100, i % 128), 0.0);
    ASSERT_TRUE (writeMidiFile (scratch.file ("flood.mid"), events));

    // The schedule is first tested directly, where each event can be read back; the tool run at
    // the end only shows that the same file gets through a whole render.
    Tools::MidiSchedule schedule;
    ASSERT_TRUE (schedule.load (scratch.file ("flood.mid"), 48000.0, 120.0).wasOk());
    ASSERT_EQ (schedule.size(), 100000u);

    // The buffer's own iterator reads back every event, in order, at its offset.
    juce::MidiBuffer buffer;
    // An event already in the buffer at the same offset: fillBlock has to keep it and add its own
    // behind it.
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    schedule.fillBlock (buffer, 0, 512);
    int n = 0;
    for (const auto meta : buffer)
    {
        const auto message = meta.getMessage();
        if (n == 0)
            EXPECT_TRUE (message.isNoteOn());
        else
        {
            // The note-on takes place 0, so the event at place n is number n - 1 of the file.
            const int i = n - 1;
            ASSERT_TRUE (message.isController());
            EXPECT_EQ (message.getControllerNumber(), 1 + i % 100);
            EXPECT_EQ (message.getControllerValue(), i % 128);
        }
        EXPECT_EQ (meta.samplePosition, 0);
        ++n;
    }
    // 100000 scheduled events and the note-on.
    EXPECT_EQ (n, 100001);

    const auto run = runTool (renderCommand ({ "--quiet", "--no-midi-pacing", "--midi", path ("flood.mid"), path ("in.wav"), path ("out.wav") }));
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

// SIGTERM and SIGINT end a run at once, wherever it is, and leave no temporary file behind.
TEST_F (RenderToolInputs, SignalsEndTheRunAndRemoveTemporaryOutputs)
{
    for (const int signalNumber : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        const auto before = scratch.fileNames();
        // An hour of noise keeps the run from ending by itself before the signal arrives. The plot
        // and the WAV give it two temporary files to clean up.
        std::vector<std::string> args { TAVI_RENDER_PATH, "--quiet", "--generate", "noise", "--seconds", "3600",
                                        "--plot", path ("out.png").toStdString(), path ("out.wav").toStdString() };
        // posix_spawn wants a list of non-const pointers ending in null. They point into the
        // strings of args, which must not change or go away until the call is made.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        // Spawned directly and not through runTool, because the test needs the process id to send
        // the signal.
        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        // Once both temporary outputs exist, the render is under way.
        for (int i = 0; i < 2000 && scratch.fileNames().size() < before.size() + 2; ++i)
            juce::Thread::sleep (5);
        // The loop allows 2000 waits of 5 ms, about 10 s. A signal sent before both files exist
        // would prove nothing about removing them.
        ASSERT_EQ (scratch.fileNames().size(), before.size() + 2) << scratch.fileNames().joinIntoString (" ");

        ::kill (pid, signalNumber);
        int status = 0;
        // Waits for the process to be gone, so the folder is looked at only after its last action.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // The process must be reported as killed by this very signal; an ordinary exit, even with
        // a non-zero code, fails.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << status;
        EXPECT_EQ (scratch.fileNames(), before);
    }
}
