/*
 * Measures the CPU time the message thread spends on the open editor in three states: no audio,
 * audio with a still picture, and audio with a moving one. Each state gets a fresh processor and
 * editor, an off-screen painter and, unless idle, a thread that plays audio at real-time pace. The
 * message loop is run by hand for a warm-up and then for the measured time, with counters read
 * before and after. The clock is per thread, so the audio thread's work is not counted. The
 * results go out as table lines or JSON.
 */
#include "bench/EditorBench.h"
#include "bench/ThreadCpuClock.h"
#include "plugin/TaviAudioProcessor.h"
#include "tools/common/EditorSize.h"
#include "tools/common/HostPlayHead.h"
#include "tools/common/OffscreenPainter.h"
#include "tools/common/TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{
// JUCE's own run loop step (the plug-in wrappers declare it the same way).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Tavi::Bench
{

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double bpm = 120.0;
    constexpr int framesPerSecond = 60;
    constexpr double warmUpSeconds = 0.5;

    enum class State { idle, still, moving };

    const char* nameOf (State s)
    {
        switch (s)
        {
            case State::idle: return "idle";
            case State::still: return "still";
            case State::moving: return "moving";
        }
        // Reached only by a value outside the enum; it gives the function a result on every path.
        return "?";
    }

    // Renders the processor block by block at the pace of real time, as a host's audio
    // thread does: a steady sine in, the transport playing.
    class PacedAudio : public juce::Thread
    {
    public:
        // The play head is attached here, before the thread starts, so the first block already
        // sees the transport.
        explicit PacedAudio (juce::AudioProcessor& p)
            : juce::Thread ("tavi-bench audio"), processor (p), playHead (sampleRate, bpm, true, 0.0),
              signal ({ Tools::SignalSpec::Kind::sine, 220.0 }, sampleRate, bpm)
        {
            processor.setPlayHead (&playHead);
        }

        ~PacedAudio() override
        {
            // The thread must end before the play head is detached and the members it uses are
            // destroyed. stopThread waits up to 2 seconds for run to leave its loop.
            stopThread (2000);
            processor.setPlayHead (nullptr);
        }

        void run() override
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::int64 position = 0;
            // The due time advances by a fixed step from the start instead of being taken anew
            // after each block, so errors in the sleep do not add up.
            auto due = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                // The signal and the play head are given the same position, so the audio and the
                // transport stay in step.
                signal.render (buffer, 2, position, blockSize);
                playHead.setSamplePosition (position);
                processor.processBlock (buffer, midi);
                midi.clear();
                position += blockSize;

                // One block lasts 512 / 48000 s, about 10.67 ms. The sleep is cut to whole
                // milliseconds, and the next wait makes up for the fraction. After a late block
                // the wait is zero or less, and the loop goes on without sleeping until it has
                // caught up.
                due += 1000.0 * blockSize / sampleRate;
                const auto wait = due - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0.0)
                    juce::Thread::sleep ((int) wait);
            }
        }

    private:
        juce::AudioProcessor& processor;
        Tools::HostPlayHead playHead;
        Tools::SignalGenerator signal;
    };

    // Has to run on the message thread, since it dispatches that thread's messages: timers and
    // repaints happen only inside this loop. It can take longer than asked when a callback is
    // slow.
    void runMessagesFor (double seconds)
    {
        bool done = false;
        // The callback refers to a local variable, which stays valid because the loop does not end
        // before the callback has run. It arrives through the same message loop, so the flag needs
        // no synchronisation.
        juce::Timer::callAfterDelay (juce::roundToInt (seconds * 1000.0), [&done] { done = true; });
        // Passing false makes the call wait for a message instead of returning at once. A busy
        // loop would be counted as the editor's CPU time.
        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    void configure (TaviAudioProcessor& processor, State state)
    {
        // The preset comes first because the still state changes parts of it; loading it
        // afterwards would undo those changes. Idle and moving both keep the preset as loaded.
        processor.presets.loadFactoryPreset (0, false);
        if (state == State::still)
        {
            processor.setParameterPlain (ParamIDs::mode, 5.0f, false); // MANUAL
            for (int slot = 0; slot < numKnobSlots; ++slot)
                processor.lfoBank.setSlot (slot, {});
        }
    }

    EditorBenchRow measure (State state, const EditorBenchSettings& settings)
    {
        TaviAudioProcessor processor;
        Tools::setUpHostLayout (processor, 2, sampleRate, blockSize, false);
        processor.prepareToPlay (sampleRate, blockSize);
        configure (processor, state);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        Tools::setSizeWithinLimits (*editor, settings.width, settings.height);
        editor->setVisible (true);

        EditorBenchRow row;
        row.state = nameOf (state);
        // Read back from the editor, because the limits may have changed the size that was asked
        // for.
        row.width = editor->getWidth();
        row.height = editor->getHeight();
        row.scale = settings.scale;

        {
            // The order of declaration matters: the audio thread is destroyed first and the
            // painter second, both at the end of this scope and so before the editor is deleted
            // and the processor's resources are released.
            Tools::OffscreenPainter painter (*editor, settings.scale, Tools::OffscreenPainter::Painting::automatic);
            std::unique_ptr<PacedAudio> audio;
            if (state != State::idle)
            {
                audio = std::make_unique<PacedAudio> (processor);
                audio->startThread (juce::Thread::Priority::highest);
            }

            // Lets the first full paint and the start of the audio pass before the counters are
            // read.
            runMessagesFor (warmUpSeconds);

            const int paintedBefore = painter.getFramesPainted();
            const auto pixelsBefore = painter.getPixelsPainted();
            const double wallStart = juce::Time::getMillisecondCounterHiRes();
            const double cpuStart = threadCpuSeconds();

            runMessagesFor (settings.seconds);

            const double cpu = threadCpuSeconds() - cpuStart;
            // The measured time is used, not the requested one, since the message loop may
            // overrun.
            row.seconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            // The number of frames due in that time, 180 for 3 s, and not the number painted. The
            // values per frame are divided by it, so frames in which nothing needed painting count
            // too.
            row.frames = juce::roundToInt (row.seconds * framesPerSecond);
            row.painted = painter.getFramesPainted() - paintedBefore;
            const double windowPixels = (double) row.width * row.height;
            // The mean share of the window painted per due frame. At 780x610, or 475800 pixels,
            // painting 47580 pixels in each frame gives 0.1.
            row.paintedShare = row.frames > 0 ? (double) (painter.getPixelsPainted() - pixelsBefore) / (row.frames * windowPixels) : 0.0;
            // 0.06 s of CPU time over 3 s gives 20 ms per second, and 0.333 ms per frame over 180
            // frames.
            row.cpuMsPerSecond = row.seconds > 0.0 ? 1000.0 * cpu / row.seconds : 0.0;
            row.cpuMsPerFrame = row.frames > 0 ? 1000.0 * cpu / row.frames : 0.0;
        }

        // The editor refers to the processor and must be deleted while that still exists.
        editor.reset();
        processor.releaseResources();
        return row;
    }

    juce::String column (const juce::String& text, int width) { return text.paddedRight (' ', width); }
} // namespace

std::vector<EditorBenchRow> runEditorBench (const EditorBenchSettings& settings,
                                            const std::function<void (const EditorBenchRow&)>& onRow)
{
    std::vector<EditorBenchRow> rows;
    for (auto state : { State::idle, State::still, State::moving })
    {
        rows.push_back (measure (state, settings));
        // Called after each state, so a caller can show a row before the next one is measured. The
        // reference points into the vector and is good only during the call, as the next push_back
        // may move the rows.
        if (onRow)
            onRow (rows.back());
    }
    return rows;
}

juce::String editorTableHeader()
{
    return column ("editor", 9) + column ("size", 11) + column ("scale", 7) + column ("frames", 8) + column ("painted", 9)
           + column ("area", 7) + column ("ms/s", 9) + column ("core", 8) + "ms/frame";
}

juce::String editorTableLine (const EditorBenchRow& row)
{
    // The widths must match those of editorTableHeader. The core column is the CPU share in
    // percent: 20 ms per second is 2.00%.
    return column (row.state, 9) + column (juce::String (row.width) + "x" + juce::String (row.height), 11)
           + column (juce::String (row.scale, 2), 7) + column (juce::String (row.frames), 8)
           + column (juce::String (row.painted), 9) + column (juce::String (100.0 * row.paintedShare, 1) + "%", 7)
           + column (juce::String (row.cpuMsPerSecond, 2), 9) + column (juce::String (row.cpuMsPerSecond / 10.0, 2) + "%", 8)
           + juce::String (row.cpuMsPerFrame, 3);
}

juce::String editorRowsToJson (const std::vector<EditorBenchRow>& rows)
{
    juce::Array<juce::var> array;
    for (const auto& r : rows)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("plugin", "Tavi editor");
        object->setProperty ("state", r.state);
        object->setProperty ("width", r.width);
        object->setProperty ("height", r.height);
        object->setProperty ("scale", r.scale);
        object->setProperty ("seconds", r.seconds);
        object->setProperty ("frames", r.frames);
        object->setProperty ("painted", r.painted);
        object->setProperty ("paintedShare", r.paintedShare);
        object->setProperty ("cpuMsPerSecond", r.cpuMsPerSecond);
        object->setProperty ("cpuMsPerFrame", r.cpuMsPerFrame);
        // A fraction here, while the table shows a percentage: 20 ms per second is 0.02. The same
        // holds for paintedShare.
        object->setProperty ("coreShare", r.cpuMsPerSecond / 1000.0);
        array.add (juce::var (object));
    }
    return juce::JSON::toString (juce::var (array), false);
}

} // namespace Tavi::Bench
