/*
 * Turns the command line into a RenderOptions value and holds the usage text. The parser first
 * splits the arguments by the option table, then parseRenderOptions() checks them group by group
 * and stops at the first error with a message for the user. The order matters: limits and
 * conflicts are tested only after the options they depend on have been read, and whether there is
 * a render is settled last, from the positional arguments.
 */
#include "tools/render/RenderOptions.h"
#include "tools/common/CommandLine.h"

namespace Tavi::Tools
{

namespace
{
    constexpr double maxSeconds = 3600.0;
    constexpr int maxBlockSize = 1 << 16;

    // The table the parser works from. The first flag marks an option that takes a value, the
    // second one that may be repeated, as --set may. A new option needs an entry here, its reading
    // in parseRenderOptions() and a line in renderUsage(). The list is built at the first call and
    // kept.
    const std::vector<OptionSpec>& renderOptionSpecs()
    {
        static const std::vector<OptionSpec> specs {
            { "help" }, { "quiet" }, { "list-params" }, { "list-presets" },
            { "generate", true }, { "seconds", true }, { "rate", true }, { "mono" },
            { "bits", true }, { "plot", true }, { "snapshot", true }, { "size", true }, { "show", true }, { "scale", true },
            { "state-in", true }, { "state-out", true }, { "hrtf", true },
            { "preset", true }, { "preset-file", true }, { "set", true, true },
            { "bpm", true }, { "playing" }, { "ppq-start", true }, { "block", true }, { "tail" },
            { "midi", true }, { "no-midi-pacing" },
        };
        return specs;
    }

    // getChildFile() returns an absolute path as it is, so only relative paths are placed under
    // the working directory.
    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Keeps an option that was not given apart from one with a value; later checks such as those
    // for --size and --plot rely on has_value().
    std::optional<juce::File> optionalFile (const CommandLine& cl, const char* name)
    {
        if (! cl.has (name))
            return std::nullopt;
        return fileArgument (cl.value (name));
    }

    // Leaves out untouched when the option is missing, so the caller's default stays in place, and
    // also when the text is refused. Both limits are allowed values. The message is built from the
    // same limits, so it cannot drift from the check.
    juce::Result numberIn (const CommandLine& cl, const char* name, double low, double high, double& out)
    {
        if (! cl.has (name))
            return juce::Result::ok();
        const auto v = parseNumber (cl.value (name));
        if (! v.has_value() || *v < low || *v > high)
            return juce::Result::fail ("--" + juce::String (name) + " needs a number from " + juce::String (low)
                                       + " to " + juce::String (high) + ", not '" + cl.value (name) + "'");
        out = *v;
        return juce::Result::ok();
    }
} // namespace

// Fills o step by step, so after a failed result it may hold some of the options and should not be
// used. Options that are not given keep the values o came in with, except for the ones assigned
// without a test, such as the switches.
juce::Result parseRenderOptions (int argc, const char* const* argv, RenderOptions& o)
{
    CommandLine cl;
    if (auto r = cl.parse (argc, argv, renderOptionSpecs()); r.failed())
        return r;

    o.help = cl.has ("help");
    // Help skips the remaining checks, so it works without INPUT and OUTPUT. An error from the
    // parser itself still comes first.
    if (o.help)
        return juce::Result::ok();

    o.quiet = cl.has ("quiet");
    o.listParams = cl.has ("list-params");
    o.listPresets = cl.has ("list-presets");
    o.mono = cl.has ("mono");
    o.playing = cl.has ("playing");
    o.tail = cl.has ("tail");
    // The option is worded as a negative, the field as a positive: pacing is on unless it is
    // switched off.
    o.midiPacing = ! cl.has ("no-midi-pacing");

    if (cl.has ("generate"))
    {
        o.generate = parseSignalSpec (cl.value ("generate"));
        if (! o.generate.has_value())
            return juce::Result::fail ("--generate needs noise, sine:HZ, clicks, drums or impulse, not '"
                                       + cl.value ("generate") + "'");
        // An impulse gets a shorter default length. This has to come before --seconds is read
        // below, so that a length given by the user still wins.
        if (o.generate->kind == SignalSpec::Kind::impulse)
            o.seconds = 1.0;
    }
    else if (cl.has ("seconds") || cl.has ("rate"))
    {
        // A file brings its own length and rate, so these options are refused without --generate
        // and not silently ignored.
        return juce::Result::fail ("--seconds and --rate apply only to --generate");
    }

    if (auto r = numberIn (cl, "seconds", 0.001, maxSeconds, o.seconds); r.failed()) return r;
    if (auto r = numberIn (cl, "rate", minSampleRate, maxSampleRate, o.generateRate); r.failed()) return r;
    if (auto r = numberIn (cl, "bpm", 1.0, 999.0, o.bpm); r.failed()) return r;
    // Has to follow the reading of --rate, since the limit is half the final rate: at 48000 Hz a
    // sine of 23999 Hz passes and one of 24000 Hz is refused.
    if (o.generate.has_value() && o.generate->kind == SignalSpec::Kind::sine && o.generate->sineHz >= o.generateRate / 2.0)
        return juce::Result::fail ("sine:HZ needs a frequency below half the rate (" + juce::String (o.generateRate / 2.0) + " Hz), not "
                                   + juce::String (o.generate->sineHz));
    // Negative positions are allowed, so the transport can start before quarter note 0.
    if (auto r = numberIn (cl, "ppq-start", -1.0e6, 1.0e9, o.ppqStart); r.failed()) return r;

    if (cl.has ("block"))
    {
        const auto block = parseInteger (cl.value ("block"));
        // The upper limit is 65536 samples. A block of at least 1 is also what keeps the render
        // loop moving forward.
        if (! block.has_value() || *block < 1 || *block > maxBlockSize)
            return juce::Result::fail ("--block needs a whole number from 1 to " + juce::String (maxBlockSize)
                                       + ", not '" + cl.value ("block") + "'");
        o.blockSize = *block;
    }

    // The text is parsed only if the option is there; otherwise o.bits keeps its default.
    if (cl.has ("bits") && ! parseWavBits (cl.value ("bits"), o.bits))
        return juce::Result::fail ("--bits needs 16, 24 or 32f, not '" + cl.value ("bits") + "'");

    // The file options are read before --size, --scale and --show, which test o.snapshotFile. None
    // of the files is opened or looked for here, so a missing one is not noticed at this stage.
    o.plotFile = optionalFile (cl, "plot");
    o.snapshotFile = optionalFile (cl, "snapshot");
    o.stateInFile = optionalFile (cl, "state-in");
    o.stateOutFile = optionalFile (cl, "state-out");
    o.presetFile = optionalFile (cl, "preset-file");
    o.hrtfFile = optionalFile (cl, "hrtf");
    o.midiFile = optionalFile (cl, "midi");
    o.preset = cl.value ("preset");

    // An empty text is an error only when the option was really given, hence the has() test beside
    // it.
    if (cl.has ("preset") && o.preset.isEmpty())
        return juce::Result::fail ("--preset needs a name or an index");
    if (cl.has ("preset") && cl.has ("preset-file"))
        return juce::Result::fail ("--preset and --preset-file exclude each other");

    if (cl.has ("size"))
    {
        // Without a snapshot the size would have no effect, so it is refused; --scale and --show
        // follow the same rule.
        if (! o.snapshotFile.has_value())
            return juce::Result::fail ("--size applies only to --snapshot");
        const auto text = cl.value ("size");
        o.snapshotSize = parseSize (text);
        if (! o.snapshotSize.has_value())
            return juce::Result::fail ("--size needs WIDTHxHEIGHT in pixels, e.g. 780x610, not '" + text + "'");
    }

    if (cl.has ("scale"))
    {
        if (! o.snapshotFile.has_value())
            return juce::Result::fail ("--scale applies only to --snapshot");
        const auto v = parseNumber (cl.value ("scale"));
        if (! v.has_value() || *v < 0.5 || *v > 4.0)
            return juce::Result::fail ("--scale needs a number from 0.5 to 4, not '" + cl.value ("scale") + "'");
        o.snapshotScale = (float) *v;
    }

    if (cl.has ("show"))
    {
        if (! o.snapshotFile.has_value())
            return juce::Result::fail ("--show applies only to --snapshot");
        const auto text = cl.value ("show");
        // Without "lfo:" in the text the substring is empty. The startsWith() test below is still
        // needed, because the search also finds "lfo:" further inside: "xlfo:3" would give slot 3.
        // "lfo:6" passes, "lfo:7" does not.
        const auto slot = parseInteger (text.fromFirstOccurrenceOf ("lfo:", false, false));
        const auto isLfo = text.startsWith ("lfo:") && slot.has_value() && *slot >= 0 && *slot <= 6;
        if (text != "browser" && text != "midimap" && ! isLfo)
            return juce::Result::fail ("--show needs browser, midimap or lfo:SLOT with SLOT 0 to 6, not '" + text + "'");
        // The whole text is stored, including the "lfo:" prefix, so whoever opens the overlay has
        // to take the slot number out again.
        o.snapshotShow = text;
    }

    for (const auto& assignment : cl.all ("set"))
    {
        // Splits at the first equals sign only, so "a=b=c" gives id "a" and value "b=c". Spaces
        // around both parts are dropped. Whether the id exists and the value fits is left to
        // applyParameterText(), which has the processor to ask.
        const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! assignment.containsChar ('=') || id.isEmpty() || value.isEmpty())
            return juce::Result::fail ("--set needs ID=VALUE, not '" + assignment + "'");
        o.sets.emplace_back (id, value);
    }

    const auto& args = cl.positionals();
    // With --generate only OUTPUT is expected, otherwise INPUT and OUTPUT.
    const int expected = o.generate.has_value() ? 1 : 2;
    // These options give a result without a render, so they may stand without positional
    // arguments.
    const bool standalone = o.listParams || o.listPresets || o.snapshotFile.has_value() || o.stateOutFile.has_value();

    // With too many arguments, the message names the first one that is too many, which is the one
    // at index expected.
    if (args.size() > expected)
        return juce::Result::fail ("unexpected argument '" + args[expected] + "' (see --help)");
    // Too few arguments pass only if there are none at all, no signal is generated and a
    // standalone option is set. So "--snapshot a.png" alone is accepted, but a single "in.wav" is
    // not, and "--generate noise" needs its output file even beside --snapshot.
    if (args.size() < expected && ! (args.isEmpty() && ! o.generate.has_value() && standalone))
        return juce::Result::fail (o.generate.has_value() ? "missing OUTPUT.wav" : "missing INPUT and OUTPUT.wav (see --help)");

    // Skipped only for a standalone call without arguments; both files then keep the values they
    // came in with.
    if (args.size() == expected)
    {
        if (! o.generate.has_value())
            o.inputFile = fileArgument (args[0]);
        // The output is the last argument in both forms: index 0 with --generate, index 1 after an
        // INPUT.
        o.outputFile = fileArgument (args[expected - 1]);
    }

    // Can be tested only now that the positional arguments have been stored. It refuses calls such
    // as "--snapshot a.png --tail", where no audio is rendered that the option could act on.
    if (! o.rendersAudio() && (o.plotFile.has_value() || o.midiFile.has_value() || o.tail))
        return juce::Result::fail ("--plot, --midi and --tail need a render (INPUT and OUTPUT.wav)");

    return juce::Result::ok();
}

// The text repeats figures that are set elsewhere in the code, among them the slots 0 to 6, the
// scale from 0.5 to 4, the 1/30 s of housekeeping and the 0.1 s limit on MIDI pacing. Nothing ties
// them together, so a change there has to be made here too.
juce::String renderUsage()
{
    // A raw string, printed as it stands, including its line breaks and indentation. It starts
    // right after the bracket so that no blank line comes first, and a closing bracket followed by
    // a double quote inside the text would end it early.
    return R"(Usage: tavi-render [options] INPUT OUTPUT.wav
       tavi-render [options] --generate KIND [--seconds S] OUTPUT.wav
       tavi-render --list-params | --list-presets | --snapshot FILE.png [options]

Renders an audio file offline through the Tavi processor, driven as a host drives it:
block by block, with a transport, MIDI, and the processor's message-thread work
(MIDI mappings and triggers) once per 1/30 s of rendered audio.

Input and output
  INPUT                   WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo
  --generate KIND         synthetic input instead of INPUT: noise, sine:HZ, clicks,
                          drums (kick/snare/hat loop at --bpm) or impulse (0.5 at 0.1 s);
                          the same signal on both channels
  --seconds S             length of the generated input (default 4; impulse 1)
  --rate HZ               sample rate of the generated input (default 48000)
  --mono                  feed a one-channel input bus (a stereo file is mixed down)
  OUTPUT.wav              stereo WAV at the input's sample rate
  --bits 16|24|32f        output sample format (default 32f)
  --tail                  render the processor's tail (0.25 s of silence) as well

Processor set-up (in this order)
  --state-in FILE         restore a binary host state before the render
  --hrtf FILE.sofa        the binaural head model's set from a SOFA file (saved in the
                          state; heard with --set headModel=Binaural)
  --preset NAME|INDEX     load a factory preset by exact name or index
  --preset-file FILE      apply a .tavipreset file
  --set ID=VALUE          set a parameter to a plain value (repeatable); choices also
                          take their label, switches on/off; see --list-params
  --state-out FILE        save the binary host state after the render

Host simulation
  --bpm N                 tempo reported by the play head (default 120)
  --playing               transport playing; the position advances from --ppq-start
  --ppq-start Q           start position in quarter notes (default 0)
  --block N               block size in samples (default 512; the last block may be shorter)
  --midi FILE.mid         MIDI events, all tracks merged, placed by --bpm (the file's
                          ticks per quarter note at the render's tempo; its own tempo
                          events are ignored, so beats line up with the transport)
  --no-midi-pacing        do not pace blocks that carry MIDI (see below)

Pictures
  --plot FILE.png         the field seen from above with the source path (and the mirror
                          in dual mode), the position and the output level over time
  --snapshot FILE.png     the editor drawn headless, after the render if there is one;
                          needs an X display ($DISPLAY, e.g. run under xvfb-run -a)
  --size WxH              editor size for --snapshot, within the editor's resize limits
                          (default: its own size)
  --scale F               display scale of --snapshot, 0.5 to 4 (default 1): the image is
                          the editor's size times F, drawn at that density (a HiDPI screen)
  --show OVERLAY          an overlay open in the snapshot: browser, midimap, or lfo:SLOT
                          for the LFO popover of knob slot 0 (SPEED) to 6 (MIX)

Information
  --list-params           the sixteen parameters with ranges and defaults
  --list-presets          the factory presets: index, name, category
  --quiet                 no progress bar and no summary
  --help                  this text

MIDI triggers are debounced by the processor in wall-clock time (55-70 ms). Unless
--no-midi-pacing is given, a block that carries MIDI waits until as much wall-clock
time has passed since the previous such block as render time has (at most 0.1 s), so
triggers fire as they would in a host playing in real time.

Exit status: 0 on success, 2 for a bad argument, 1 when reading, processing or writing
fails. Outputs are written to temporary files and renamed only when everything worked.
)";
}

} // namespace Tavi::Tools
