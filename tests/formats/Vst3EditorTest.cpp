// The editor of the built Tavi.vst3, hosted through JUCE's VST3 hosting in a real X11 window,
// seen the way a user sees it: by the pixels the module draws.

#include "Vst3TestHost.h"
#include "formats/ImageComparison.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "formats/X11HostFrame.h" // last of ours: its X11 macros break later headers

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace Tavi::Testing;

namespace
{
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    // The host's editor window on the desktop, and what it shows.
    class HostedEditorWindow
    {
    public:
        explicit HostedEditorWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            window.setOpaque (true);
            window.addAndMakeVisible (*editor);
            window.setSize (editor->getWidth(), editor->getHeight());
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
            display = XOpenDisplay (nullptr);
        }

        ~HostedEditorWindow()
        {
            if (display != nullptr)
                XCloseDisplay (display);
            if (editor != nullptr)
                window.removeChildComponent (editor.get());
            editor.reset();
            window.removeFromDesktop();
            pumpMessages (20);
        }

        bool isOpen() const { return editor != nullptr && display != nullptr && window.getPeer() != nullptr; }

        // The host's scale for the editor (the VST3 content scale); the window follows its size.
        void setScale (float scale)
        {
            editor->setScaleFactor (scale);
            window.setSize (editor->getWidth(), editor->getHeight());
        }

        juce::Rectangle<int> getEditorBounds() const { return editor->getBounds(); }

        // The pixels of an area of the window, as the X server holds them (the module draws
        // into a child window of the host's).
        juce::Image capture (juce::Rectangle<int> area) const
        {
            return captureWindowArea (display, (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(), area);
        }

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Component window;
        Display* display = nullptr;
    };
} // namespace

// Programs chosen from the host's program list: the open editor's knob row shows what a freshly
// opened editor shows for the same program, that is the processor's values.
TEST (Vst3Editor, HostProgramChangeRefreshesTheKnobs)
{
    auto instance = loadTaviVst3();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    const juce::Rectangle<int> knobRow { 14, 472, 752, 124 };
    auto open = std::make_unique<HostedEditorWindow> (*instance);
    if (! open->isOpen())
        GTEST_SKIP() << "no X display";
    pumpMessages (300);
    auto before = open->capture (knobRow);

    for (const int program : { 24, 7, 33 })
    {
        SCOPED_TRACE (instance->getProgramName (program));
        instance->setCurrentProgram (program);
        pumpMessages (300);
        ASSERT_EQ (instance->getCurrentProgram(), program);
        const auto shown = open->capture (knobRow);
        EXPECT_GT (meanDifference (shown, before), 1.0) << "the knobs moved";

        // The same processor in an editor opened after the change.
        open.reset();
        open = std::make_unique<HostedEditorWindow> (*instance);
        pumpMessages (300);
        const auto fresh = open->capture (knobRow);
        EXPECT_LT (meanDifference (shown, fresh), 0.2) << "the open editor shows what a fresh one shows";
        before = fresh;
    }
    open.reset();
    instance->releaseResources();
}

// Two instances with their editors open in one host: closing one editor leaves the other
// running from the host's loop (it refreshes on a program change).
TEST (Vst3Editor, ClosingOneOfTwoEditorsLeavesTheOtherRunning)
{
    auto first = loadTaviVst3();
    auto second = loadTaviVst3();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    first->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);

    const juce::Rectangle<int> knobRow { 14, 472, 752, 124 };
    HostedEditorWindow open (*first);
    if (! open.isOpen())
        GTEST_SKIP() << "no X display";
    pumpMessages (300);
    const auto before = open.capture (knobRow);
    {
        HostedEditorWindow other (*second);
        pumpMessages (300);
    }
    pumpMessages (100);

    first->setCurrentProgram (24);
    pumpMessages (400);
    EXPECT_GT (meanDifference (open.capture (knobRow), before), 1.0) << "the first editor still refreshes";
    first->releaseResources();
    second->releaseResources();
}

// The host's content scale of 2: the editor's window doubles, and the module draws at that
// density (detail finer than a logical pixel), not an enlarged picture of scale 1.
TEST (Vst3Editor, ContentScaleTwoDoublesTheEditorAndDrawsCrisp)
{
    auto instance = loadTaviVst3();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    {
        HostedEditorWindow open (*instance);
        if (! open.isOpen())
            GTEST_SKIP() << "no X display";
        pumpMessages (300);
        ASSERT_EQ (open.getEditorBounds().getWidth(), 780);
        const juce::Rectangle<int> knobRow { 14, 472, 752, 124 };
        const auto one = open.capture (knobRow);

        open.setScale (2.0f);
        // Polled: a sanitized build on a loaded machine takes longer to resize and draw.
        for (int waited = 0; waited < 4000 && (open.getEditorBounds().getWidth() != 1560 || finerThanALogicalPixel (open.capture (knobRow * 2)) <= 0.06); waited += 50)
            pumpMessages (50);
        pumpMessages (200);
        EXPECT_EQ (open.getEditorBounds().getWidth(), 1560);
        EXPECT_EQ (open.getEditorBounds().getHeight(), 1220);
        const auto two = open.capture (knobRow * 2);

        // Measured in the editor's own snapshots: 0.11 in the knob row; enlarged from scale 1, 0.02.
        EXPECT_GT (finerThanALogicalPixel (two), 0.06);
        juce::Image down (juce::Image::RGB, one.getWidth(), one.getHeight(), true);
        {
            juce::Graphics g (down);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (two, down.getBounds().toFloat());
        }
        EXPECT_LT (meanDifference (down, one), 3.0) << "drawn down, it is the picture at scale 1";
    }
    instance->releaseResources();
}
