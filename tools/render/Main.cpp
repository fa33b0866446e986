// tavi-render: offline render of an audio file through the Tavi processor, driven as a host would.

#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"
#include "tools/common/Failure.h"
#include "tools/common/Interruption.h"
#include "tools/common/PendingOutputFile.h"
#include "tools/common/ProgressBar.h"
#include "tools/common/RegularFiles.h"
#include "tools/render/EditorSnapshot.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderPlot.h"

#include <cstdio>

namespace Tavi::Tools
{

namespace
{
    int fail (const juce::String& message, int code = exitFailure) { return Tools::fail ("tavi-render", message, code); }

    // Line breaks in the message become spaces, which keeps a warning to one line.
    void warn (const juce::String& message)
    {
        std::fprintf (stderr, "tavi-render: warning: %s\n", message.replace ("\n", " ").toRawUTF8());
    }

    juce::String inputName (const RenderOptions& o)
    {
        return o.generate.has_value() ? "generated input" : o.inputFile.getFileName();
    }

    // Everything that is set up before the first output is written.
    struct Session
    {
        // Stays null when no audio is rendered.
        std::unique_ptr<RenderInput> input;
        MidiSchedule midi;
        juce::MemoryBlock stateIn;
        juce::String presetText;
        // Null for an output that was not asked for; the later steps test the pointer to see
        // whether there is work to do.
        std::unique_ptr<PendingOutputFile> audioOut, plotOut, snapshotOut, stateOut;
        // Known once the snapshot is drawn, and kept for the closing summary.
        int snapshotWidth = 0, snapshotHeight = 0;
    };

    // One result is passed through a row of calls: after the first failure the remaining calls do
    // nothing, so the caller sees that first cause.
    std::unique_ptr<PendingOutputFile> prepareOutput (const std::optional<juce::File>& file, juce::Result& result)
    {
        if (! file.has_value() || result.failed())
            return nullptr;
        auto out = std::make_unique<PendingOutputFile> (*file);
        result = out->prepare();
        return out;
    }

    // Reads and checks the inputs before preparing any output, so a bad input file ends the run
    // with no output begun. The audio input comes first because the MIDI schedule needs its sample
    // rate.
    juce::Result openSession (const RenderOptions& o, Session& s)
    {
        if (o.rendersAudio())
        {
            auto result = juce::Result::ok();
            s.input = o.generate.has_value()
                          ? RenderInput::generate (*o.generate, o.seconds, o.generateRate, o.bpm, o.mono)
                          : RenderInput::openFile (o.inputFile, o.mono, result);
            if (s.input == nullptr)
                return result;
            // A file cut short is still rendered, for the length it really holds, with a warning
            // giving both lengths in seconds.
            if (s.input->getLength() < s.input->getClaimedLength())
            {
                const auto rate = s.input->getSampleRate();
                warn (quoted (o.inputFile) + " holds " + juce::String ((double) s.input->getLength() / rate, 3) + " s of the "
                      + juce::String ((double) s.input->getClaimedLength() / rate, 3)
                      + " s its header claims; rendering what it holds");
            }
            if (o.midiFile.has_value())
                if (auto r = s.midi.load (*o.midiFile, s.input->getSampleRate(), o.bpm); r.failed())
                    return r;
        }

        if (o.stateInFile.has_value())
            if (auto r = readRegularFile (*o.stateInFile, (size_t) maxHostStateBytes, s.stateIn); r.failed())
                return r;

        if (o.presetFile.has_value())
        {
            if (auto r = readPresetText (*o.presetFile, s.presetText); r.failed())
                return r;
        }

        // Asked now, because otherwise a missing display would show up only after the whole
        // render.
        if (o.snapshotFile.has_value())
            if (auto r = checkDisplayAvailable(); r.failed())
                return r;

        auto result = juce::Result::ok();
        s.audioOut = prepareOutput (o.outputFile, result);
        s.plotOut = prepareOutput (o.plotFile, result);
        s.snapshotOut = prepareOutput (o.snapshotFile, result);
        s.stateOut = prepareOutput (o.stateOutFile, result);
        return result;
    }

    // State, then preset, then --set: the order of the command line's promise.
    juce::Result configureProcessor (TaviAudioProcessor& processor, const RenderOptions& o, const Session& s, int& exitCode)
    {
        // Failures up to the preset file concern files and keep this code. Below, where just
        // values from the command line are left, it changes to exitBadArgument, so a new step has
        // to go on the matching side.
        exitCode = exitFailure;
        if (o.stateInFile.has_value())
            if (auto r = applyHostState (processor, s.stateIn); r.failed())
                return juce::Result::fail ("cannot use " + quoted (*o.stateInFile) + ": " + r.getErrorMessage());

        if (o.hrtfFile.has_value())
            if (juce::String error; ! processor.hrtf.loadFile (o.hrtfFile->getFullPathName(), error))
                return juce::Result::fail ("cannot use " + quoted (*o.hrtfFile) + ": " + error);

        if (o.presetFile.has_value())
            if (auto r = applyPresetFile (processor, s.presetText); r.failed())
                return juce::Result::fail ("cannot use " + quoted (*o.presetFile) + ": " + r.getErrorMessage());

        exitCode = exitBadArgument;
        if (o.preset.isNotEmpty())
            if (auto r = applyFactoryPreset (processor, o.preset); r.failed())
                return r;

        // Applied in the order of the list, so of two entries for the same parameter the later one
        // takes effect.
        for (const auto& [id, value] : o.sets)
            if (auto r = applyParameterText (processor, id, value); r.failed())
                return r;

        // Presets and --set change the parameters silently; make the saved state see them.
        syncParameterTree (processor);

        return juce::Result::ok();
    }

    juce::String plotCaption (const RenderOptions& o, TaviAudioProcessor& processor, const RenderInput& input, double seconds)
    {
        // Taken after the render, so the caption shows the settings as the render left them,
        // including changes made during it.
        const auto settings = processor.makeEngineSettings();
        juce::String caption;
        caption << inputName (o) << "  |  " << juce::String (input.getSampleRate(), 0) << " Hz, "
                << juce::String (seconds, 2) << " s, " << o.bpm << " BPM" << (o.playing ? " playing" : "")
                << "  |  preset: " << processor.presets.getCurrentPresetName()
                << "  |  mode " << modeLabels[(size_t) juce::jlimit (0, numMotionModes - 1, settings.mode)]
                << (settings.dualMode ? ", dual" : "")
                << (settings.headModel == (int) HeadModel::binaural ? ", binaural (" + processor.hrtf.getSetName() + ")" : "");
        return caption;
    }

    // Runs the input through the processor in the order a host would: layout, play head, prepare,
    // blocks, release. Audio goes to the temporary file of the pending output; committing it is
    // left to the caller.
    juce::Result render (TaviAudioProcessor& processor, const RenderOptions& o, Session& s)
    {
        auto& input = *s.input;
        const double rate = input.getSampleRate();

        // Comes before the writer is opened, since the writer takes its channel count from the
        // processor's layout.
        if (auto r = setUpHostLayout (processor, input.getNumChannels(), rate, o.blockSize, true); r.failed())
            return r;

        HostPlayHead playHead (rate, o.bpm, o.playing, o.ppqStart);
        processor.setPlayHead (&playHead);

        WavFileWriter writer;
        if (auto r = writer.open (s.audioOut->getTemporaryFile(), rate, processor.getTotalNumOutputChannels(), o.bits); r.failed())
            return r;

        OfflineRenderer renderer (processor, input, playHead, writer);
        renderer.setBlockSize (o.blockSize);
        // Tail seconds become samples at the input's rate: 2.5 s at 48 kHz adds 120000. Without
        // the tail option the render ends with the input.
        renderer.setTailSamples (o.tail ? (juce::int64) std::llround (processor.getTailLengthSeconds() * rate) : 0);
        // A null schedule stands for no MIDI at all. The renderer gets a pointer, so the session
        // has to outlive the run.
        renderer.setMidi (s.midi.isEmpty() ? nullptr : &s.midi, o.midiPacing);

        const double totalSeconds = (double) renderer.getTotalLength() / rate;
        // Renders of a second or less get no bar.
        ProgressBar progress ("rendering", ! o.quiet && totalSeconds > 1.0);
        renderer.onProgress = [&progress] (double fraction) { progress.update (fraction); };

        RenderTrace trace;
        // Hooked up only for a plot, so other renders skip the collecting. The lambda holds
        // references to locals of this function, which live past run ().
        if (o.plotFile.has_value())
            renderer.onBlockRendered = [&] (juce::int64 start, const juce::AudioBuffer<float>& block)
            {
                // Each block is recorded at the time of its end: 512 samples from sample 512 at 48
                // kHz are stamped 1024 / 48000, about 0.021 s.
                const double end = (double) (start + block.getNumSamples()) / rate;
                trace.addBlock (end, processor.readout, processor.makeEngineSettings().dualMode, block);
            };

        processor.prepareToPlay (rate, o.blockSize);
        // The result is held back until the processor is released and the bar is finished, so a
        // failed run is wound down like a good one.
        auto result = renderer.run();
        processor.releaseResources();
        // The play head is a local of this function, and the processor must not keep a pointer to
        // it after the return.
        processor.setPlayHead (nullptr);
        progress.finish();
        if (result.failed())
            return result;

        // Finishing the file can fail as well; reporting it here keeps an incomplete file from
        // being committed.
        if (auto r = writer.finish(); r.failed())
            return r;

        if (s.plotOut != nullptr)
        {
            const auto png = encodePng (drawRenderPlot (trace, totalSeconds, plotCaption (o, processor, input, totalSeconds)));
            // Empty data means that the plot could not be encoded; writing it would leave an empty
            // image file.
            if (png.isEmpty())
                return juce::Result::fail ("drawing the plot failed");
            if (auto r = s.plotOut->writeContent (png); r.failed())
                return r;
        }
        return juce::Result::ok();
    }

    // Lists the written files with the facts a user would check. It runs after the commits, so the
    // names stand for finished files.
    juce::String summary (const RenderOptions& o, const Session& s, const TaviAudioProcessor& processor)
    {
        juce::StringArray written;
        if (o.outputFile.has_value())
        {
            const double rate = s.input->getSampleRate();
            // Repeats the length sum of the render: a 3 s input with a 2 s tail is reported as
            // 5.000 s.
            const auto samples = s.input->getLength() + (o.tail ? (juce::int64) std::llround (processor.getTailLengthSeconds() * rate) : 0);
            written.add (o.outputFile->getFileName() + " (" + juce::String (rate, 0) + " Hz, stereo, " + describe (o.bits)
                         + ", " + juce::String ((double) samples / rate, 3) + " s)");
        }
        for (const auto* f : { &o.plotFile, &o.stateOutFile })
            if (f->has_value())
                written.add ((*f)->getFileName());
        if (o.snapshotFile.has_value())
            written.add (o.snapshotFile->getFileName() + " (" + juce::String (s.snapshotWidth) + "x" + juce::String (s.snapshotHeight) + ")");
        return "wrote " + written.joinIntoString (", ");
    }
} // namespace

// Works in stages: parse, open and check everything, set up the processor, produce the outputs
// into pending files, commit them. Each stage returns at its first failure, so the commits are
// reached only when the outputs are complete.
int runRenderTool (int argc, const char* const* argv)
{
    catchInterruptions ("tavi-render");
    RenderOptions options;
    if (auto r = parseRenderOptions (argc, argv, options); r.failed())
        return fail (r.getErrorMessage(), exitBadArgument);

    if (options.help)
    {
        std::fputs (renderUsage().toRawUTF8(), stdout);
        return 0;
    }

    // Must outlive the processor, and does so by being declared first.
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<TaviAudioProcessor>();

    if (options.listParams)
        std::fputs (describeParameters (*processor).toRawUTF8(), stdout);
    if (options.listPresets)
        std::fputs (describeFactoryPresets (*processor).toRawUTF8(), stdout);
    // The lists can be combined with a render; the run ends here when no audio, snapshot or state
    // was asked for.
    if (! options.rendersAudio() && ! options.snapshotFile.has_value() && ! options.stateOutFile.has_value())
        return 0;

    Session session;
    if (auto r = openSession (options, session); r.failed())
        return fail (r.getErrorMessage());

    // Set by configureProcessor, which alone knows whether a file or an argument was at fault.
    int exitCode = exitFailure;
    if (auto r = configureProcessor (*processor, options, session, exitCode); r.failed())
        return fail (r.getErrorMessage(), exitCode);

    if (options.rendersAudio())
        if (auto r = render (*processor, options, session); r.failed())
            return fail (r.getErrorMessage());

    // Taken after the render and before the editor is opened, so the saved state is what the
    // settings and the render left, untouched by the snapshot's overlay.
    if (session.stateOut != nullptr)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        if (auto r = session.stateOut->writeContent (state); r.failed())
            return fail (r.getErrorMessage());
    }

    // Comes after the render, so the editor opens on the processor as the audio left it. Without a
    // render it shows the configured settings.
    if (session.snapshotOut != nullptr)
    {
        juce::Image image;
        if (auto r = snapshotEditor (*processor, options.snapshotSize, options.snapshotShow, options.snapshotScale, image); r.failed())
            return fail (r.getErrorMessage());
        const auto png = encodePng (image);
        if (png.isEmpty())
            return fail ("encoding the snapshot failed");
        // Read from the image, so the summary gives pixels with the scale applied: an editor of
        // 800x500 at scale 2 is reported as 1600x1000.
        session.snapshotWidth = image.getWidth();
        session.snapshotHeight = image.getHeight();
        if (auto r = session.snapshotOut->writeContent (png); r.failed())
            return fail (r.getErrorMessage());
    }

    // Nothing is committed before this loop, so an error in rendering, drawing or saving leaves
    // all outputs uncommitted. The commits run one after the other, and those made before a
    // failing one stand.
    for (auto* out : { session.audioOut.get(), session.plotOut.get(), session.snapshotOut.get(), session.stateOut.get() })
        if (out != nullptr)
            if (auto r = out->commit(); r.failed())
                return fail (r.getErrorMessage());

    // Goes to the standard error, like the warnings, which leaves the standard output to the help
    // and the lists.
    if (! options.quiet)
        std::fprintf (stderr, "tavi-render: %s\n", summary (options, session, *processor).toRawUTF8());
    return 0;
}

} // namespace Tavi::Tools

int main (int argc, char* argv[])
{
    return Tavi::Tools::runRenderTool (argc, argv);
}
