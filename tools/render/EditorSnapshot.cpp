/*
 * Draws the plug-in editor into an image without a user at the screen. The editor is created,
 * resized, given its overlay, left to run on the message loop for a moment and then painted. The
 * display check is separate so that a caller can make it before any long work. All of it belongs
 * on the message thread.
 */
#include "tools/render/EditorSnapshot.h"

#include "editor/TaviAudioProcessorEditor.h"
#include "tools/common/EditorSize.h"

namespace Tavi::Tools
{

namespace
{
    constexpr int settleMilliseconds = 250; // a few ticks of the editor's timers

    void runMessageLoopFor (int milliseconds)
    {
        // The timer fires from within the loop started on the next line, so it has to be set
        // first; without it the loop would not return.
        juce::Timer::callAfterDelay (milliseconds, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    // Opens the overlay a snapshot asks for.
    juce::Result showOverlay (juce::AudioProcessorEditor& editor, const juce::String& show)
    {
        // No overlay asked for, so any editor will do; the cast below matters just for overlays.
        if (show.isEmpty())
            return juce::Result::ok();
        auto* tavi = dynamic_cast<TaviAudioProcessorEditor*> (&editor);
        if (tavi == nullptr)
            return juce::Result::fail ("--show needs the Tavi editor");

        if (show == "browser")
            tavi->openBrowser();
        else if (show == "midimap")
            tavi->setMidiMapMode (true);
        else if (show.startsWith ("lfo:"))
        {
            // "lfo:3" gives slot 3; text that does not start with a number gives 0.
            auto& knob = tavi->getKnobForSlot (show.fromFirstOccurrenceOf ("lfo:", false, false).getIntValue());
            // Opens the panel through the knob's own callback, as a request from the knob would; a
            // knob with no callback is passed over.
            if (knob.onLfoRequested)
                knob.onLfoRequested (knob);
        }
        return juce::Result::ok();
    }
} // namespace

// Tells an unset variable from a display that is named but cannot be opened, in which case the
// framework lists no displays.
juce::Result checkDisplayAvailable()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isEmpty())
        return juce::Result::fail ("--snapshot needs an X display: $DISPLAY is not set (run under xvfb-run -a)");
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return juce::Result::fail ("--snapshot needs an X display: cannot open '" + display + "' (run under xvfb-run -a)");
    return juce::Result::ok();
}

juce::Result snapshotEditor (juce::AudioProcessor& processor, std::optional<std::pair<int, int>> size,
                             const juce::String& show, float scale, juce::Image& image)
{
    // The caller owns the editor it gets, so the unique_ptr deletes it on the early returns too.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return juce::Result::fail ("the processor has no editor");

    // Resized before the overlay opens and the timers run, so both work with the final size.
    if (size.has_value())
        setSizeWithinLimits (*editor, size->first, size->second);

    if (auto r = showOverlay (*editor, show); r.failed())
        return r;

    // Painting straight away would miss whatever the editor updates from its timers.
    runMessageLoopFor (settleMilliseconds);

    image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor.reset();
    if (! image.isValid())
        return juce::Result::fail ("the editor drew nothing");
    return juce::Result::ok();
}

} // namespace Tavi::Tools
