/*
 * The plug-in's editor is driven through CLAP's gui extension as a host would do it: create, size
 * or scale, set_parent, show, hide and destroy. Tests that need pixels embed it in an X11 frame
 * and skip without a display. Between steps host.pump runs the editor's descriptors and timers, so
 * drawing shows up only after pumping. The outcome is judged from the frame's child windows and
 * captured pixels, and from the resize requests the host recorded.
 */
#include "formats/ClapPluginFixture.h"
#include "formats/ImageComparison.h"
#include "formats/ClapTestStreams.h"
#include "plugin/TaviAudioProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include "formats/X11HostFrame.h" // last of ours: its X11 macros break later headers

#include <cstdlib>
#include <functional>

namespace Tavi::Testing
{

namespace
{
    constexpr unsigned long parentBackground = X11HostFrame::background;

    // The host's editor frame, with what the tests ask of its children and its pixels.
    struct HostWindow : X11HostFrame
    {
        using X11HostFrame::X11HostFrame;

        // XQueryTree allocates the list and the caller frees it with XFree. With no children the
        // list stays null and the count 0, which gives an empty vector.
        std::vector<Window> children() const
        {
            Window root = 0, parent = 0, *list = nullptr;
            unsigned count = 0;
            XQueryTree (display, window, &root, &parent, &list, &count);
            std::vector<Window> result (list, list + count);
            if (list != nullptr)
                XFree (list);
            return result;
        }

        // IsViewable needs the window and all its ancestors to be mapped; a window that is merely
        // mapped inside an unmapped parent does not count.
        bool isViewable (Window w) const
        {
            XWindowAttributes a {};
            return XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable;
        }

        // Share of the sampled pixels that are not the parent's background, and a copy as an image.
        double coveredShare (unsigned width, unsigned height, juce::Image* copy) const
        {
            // XGetImage needs a viewable window and a rectangle within it; a null image counts as
            // nothing covered.
            XImage* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);
            if (image == nullptr)
                return 0.0;

            int covered = 0, sampled = 0;
            // Every seventh pixel in both directions is enough for a share: 780 by 610 gives 112 *
            // 88 = 9856 samples. The mask drops the bits above the 24 colour bits before
            // comparing.
            for (unsigned y = 0; y < height; y += 7)
                for (unsigned x = 0; x < width; x += 7, ++sampled)
                    covered += (XGetPixel (image, (int) x, (int) y) & 0xffffff) != parentBackground ? 1 : 0;

            if (copy != nullptr)
            {
                *copy = juce::Image (juce::Image::RGB, (int) width, (int) height, false);
                for (unsigned y = 0; y < height; ++y)
                    for (unsigned x = 0; x < width; ++x)
                        copy->setPixelAt ((int) x, (int) y, juce::Colour ((juce::uint32) (0xff000000 | XGetPixel (image, (int) x, (int) y))));
            }
            XDestroyImage (image);
            return sampled > 0 ? (double) covered / sampled : 0.0;
        }
    };

    // Counts the X errors of every connection in the process (the editor's included) while it lives.
    struct XErrorCounter
    {
        // Xlib keeps one error handler for the whole process, so the one set last wins and the old
        // one is put back at the end.
        XErrorCounter() { previous = XSetErrorHandler (&XErrorCounter::count); }
        ~XErrorCounter() { XSetErrorHandler (previous); }

        // Returning lets the program go on, where Xlib's default handler would end it.
        static int count (Display*, XErrorEvent* e)
        {
            ++errors;
            lastCode = e->error_code;
            return 0;
        }

        // Static because the handler is a plain function without an object. The constructor does
        // not reset them, so a test sets errors to 0 first.
        static inline int errors = 0;
        static inline int lastCode = 0;
        XErrorHandler previous = nullptr;
    };
} // namespace

class ClapGui : public ClapPluginFixture
{
protected:
    // The base class comes first, since host and plugin must be ready before an extension can be
    // asked for.
    void SetUp() override
    {
        ClapPluginFixture::SetUp();
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F (ClapGui, OffersEmbeddedX11Only)
{
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WAYLAND, false));

    // Both start with values other than the expected ones, so the checks prove that the call wrote
    // them.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_WAYLAND, false));
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (plugin, &w, &h)) << "no editor yet";
}

TEST_F (ClapGui, SizesFollowTheEditorsLimits)
{
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";

    uint32_t w = 0, h = 0;
    ASSERT_TRUE (gui->get_size (plugin, &w, &h));
    EXPECT_EQ (w, 780u);
    EXPECT_EQ (h, 610u);
    ASSERT_TRUE (gui->can_resize (plugin));

    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically);

    struct Case
    {
        uint32_t w, h, adjustedW, adjustedH;
    };
    // Sizes clamp to 1040 by 820 at most and 700 by 550 at least. set_size must refuse what
    // adjust_size would change, so 2000 by 2000 fails. The accepted 900 by 700 comes last because
    // the checks after the loop read it back.
    for (const auto& c : { Case { 2000, 2000, 1040, 820 }, Case { 100, 100, 700, 550 }, Case { 900, 700, 900, 700 } })
    {
        uint32_t aw = c.w, ah = c.h;
        ASSERT_TRUE (gui->adjust_size (plugin, &aw, &ah));
        EXPECT_EQ (aw, c.adjustedW);
        EXPECT_EQ (ah, c.adjustedH);
        EXPECT_EQ (gui->set_size (plugin, c.w, c.h), c.w == c.adjustedW && c.h == c.adjustedH);
    }

    ASSERT_TRUE (gui->get_size (plugin, &w, &h));
    EXPECT_EQ (w, 900u);
    EXPECT_EQ (h, 700u);
    EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set is not requested back";
    gui->destroy (plugin);
}

TEST_F (ClapGui, EmbedsTheEditorInTheHostWindowAndRunsItFromTheHostLoop)
{
    HostWindow frame (780, 610);
    if (frame.display == nullptr)
        GTEST_SKIP() << "no X display";

    activate();
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    // After the editor opened its X connection (and set its own handler): on this server no window
    // manager ever ran, so the window-manager atoms do not exist and must not be used.
    XErrorCounter::errors = 0;
    XErrorCounter xErrors;
    ASSERT_TRUE (gui->set_size (plugin, 780, 610));
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = frame.window;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    // The editor draws only when the host runs JUCE's loop: its X connection is a host descriptor now.
    // At least half a second, longer while the window is not yet drawn (a loaded machine is slower).
    ClapStereoBlock block (maxFrames, 2);
    // Twenty rounds of 25 ms run in any case; after that the loop goes on, up to 200 rounds or
    // about 5 s, until there is one child and more than 99 % of the frame is covered.
    for (int i = 0; i < 20 || (i < 200 && (frame.children().size() != 1 || frame.coveredShare (780, 610, nullptr) <= 0.99)); ++i)
    {
        host.process (block, maxFrames, nullptr, nullptr);
        host.pump (std::chrono::milliseconds (25));
    }
    EXPECT_GE (host.fds.size(), 2u) << "message queue and X display";
    EXPECT_GT (host.fdCallbacks, 0);

    const auto children = frame.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_TRUE (frame.isViewable (children[0]));

    juce::Image snapshot;
    EXPECT_GT (frame.coveredShare (780, 610, &snapshot), 0.99) << "the editor covers the host window";
    if (const char* path = std::getenv ("TAVI_CLAP_SNAPSHOT"))
    {
        juce::File file (path);
        // FileOutputStream appends to an existing file, so an old snapshot has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (snapshot, out);
    }

    // The user drags the editor's resize corner: the plug-in asks the host for the new size.
    const auto drag = [&] (int type, int x, int y)
    {
        XEvent e {};
        e.type = type;
        auto& b = e.xbutton; // button and motion events share this layout up to the button field
        b.window = children[0];
        b.root = DefaultRootWindow (frame.display);
        b.x = b.x_root = x;
        b.y = b.y_root = y;
        b.button = Button1;
        // X reports the buttons held before the event, so a press has none and the release still
        // has Button1.
        b.state = type == ButtonPress ? 0 : Button1Mask;
        b.same_screen = True;
        b.time = CurrentTime;
        // With an event mask of 0 the event goes to the client that created the window. The
        // request waits in Xlib's buffer until the flush.
        XSendEvent (frame.display, children[0], False, 0, &e);
        XFlush (frame.display);
        host.pump (std::chrono::milliseconds (30));
    };
    // The pointer moves from (774, 604) to (874, 654), 100 right and 50 down, so 780 by 610 must
    // end as 880 by 660.
    drag (ButtonPress, 774, 604);
    drag (MotionNotify, 824, 634);
    drag (MotionNotify, 874, 654);
    drag (ButtonRelease, 874, 654);
    ASSERT_FALSE (host.resizeRequests.empty());
    EXPECT_EQ (host.resizeRequests.back(), std::make_pair (880u, 660u));

    // Hiding unmaps the child but keeps it; after destroy it must be gone from the frame.
    ASSERT_TRUE (gui->hide (plugin));
    host.pump (std::chrono::milliseconds (50));
    EXPECT_FALSE (frame.isViewable (children[0]));

    gui->destroy (plugin);
    host.pump (std::chrono::milliseconds (50));
    EXPECT_TRUE (frame.children().empty());
    EXPECT_EQ (XErrorCounter::errors, 0) << "the last X error's code: " << XErrorCounter::lastCode;
}

} // namespace Tavi::Testing

namespace Tavi::Testing
{

// The host's scale replaces the display's: sizes are the editor's times it, and the editor
// draws over the whole, larger window.
TEST_F (ClapGui, HostScaleSizesAndDrawsTheEditor)
{
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    for (const double bad : { 0.0, -1.0, 9.0 })
        EXPECT_FALSE (gui->set_scale (plugin, bad)) << bad;

    struct Case
    {
        double scale;
        uint32_t w, h, maxW, maxH;
    };
    // Sizes are worked out from the unscaled ones, not from the last scale: 780 * 1.5 = 1170 and
    // the limit 1040 * 1.5 = 1560, though 2.0 was set just before. 5000 lies above each limit, so
    // adjust_size returns the maximum.
    for (const auto& c : { Case { 2.0, 1560, 1220, 2080, 1640 }, Case { 1.5, 1170, 915, 1560, 1230 }, Case { 1.0, 780, 610, 1040, 820 } })
    {
        SCOPED_TRACE (c.scale);
        ASSERT_TRUE (gui->set_scale (plugin, c.scale));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (plugin, &w, &h));
        EXPECT_EQ (w, c.w);
        EXPECT_EQ (h, c.h);
        uint32_t aw = 5000, ah = 5000;
        ASSERT_TRUE (gui->adjust_size (plugin, &aw, &ah));
        EXPECT_EQ (aw, c.maxW);
        EXPECT_EQ (ah, c.maxH);
    }

    HostWindow frame (1170, 915);
    if (frame.display == nullptr)
        GTEST_SKIP() << "no X display";
    activate();
    // The loop above ended at scale 1.0, so 1.5 is set again to match the 1170 by 915 frame.
    ASSERT_TRUE (gui->set_scale (plugin, 1.5));
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = frame.window;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    ClapStereoBlock block (maxFrames, 2);
    for (int i = 0; i < 20; ++i)
    {
        host.process (block, maxFrames, nullptr, nullptr);
        host.pump (std::chrono::milliseconds (25));
    }
    EXPECT_GT (frame.coveredShare (1170, 915, nullptr), 0.99) << "the editor covers the scaled window";
    gui->destroy (plugin);
    host.pump (std::chrono::milliseconds (50));
}

} // namespace Tavi::Testing

namespace Tavi::Testing
{

// A preset loaded from the host's browser and a restored state: the open editor's knob row shows,
// a few frames later, what an editor opened afterwards shows for the processor's values.
TEST_F (ClapGui, HostPresetLoadAndStateRefreshTheOpenEditor)
{
    HostWindow frame (780, 610);
    if (frame.display == nullptr)
        GTEST_SKIP() << "no X display";
    const auto presetLoad = host.extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    const auto state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_TRUE (presetLoad != nullptr && state != nullptr);
    activate();

    ClapStereoBlock block (maxFrames, 2);
    // Audio and the host loop advance in turn, so a change that needs either of them gets through.
    const auto run = [&] (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 10)
        {
            host.process (block, maxFrames, nullptr, nullptr);
            host.pump (std::chrono::milliseconds (10));
        }
    };
    const auto open = [&]
    {
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = frame.window;
        return gui->create (plugin, CLAP_WINDOW_API_X11, false) && gui->set_parent (plugin, &window) && gui->show (plugin);
    };

    const juce::Rectangle<int> knobRow { 14, 472, 752, 124 };
    ASSERT_TRUE (open());
    run (300);
    auto before = frame.capture (knobRow);

    struct Change
    {
        const char* what;
        std::function<bool()> apply;
    };
    // The location is the plug-in itself, so no path is given and the string is the load key.
    const Change changes[] {
        { "factory preset 24 from the browser", [&] { return presetLoad->from_location (plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "24"); } },
        { "a state of factory preset 7", [&]
          {
              // The state comes from a separate processor, so the plug-in under test meets preset
              // 7 only through state->load.
              TaviAudioProcessor other;
              other.presets.loadFactoryPreset (7, true);
              juce::MemoryBlock bytes;
              other.getStateInformation (bytes);
              ClapByteStream s;
              s.bytes.assign ((const char*) bytes.getData(), (const char*) bytes.getData() + bytes.getSize());
              const auto in = s.input();
              return state->load (plugin, &in);
          } },
        { "factory preset 33 from the browser", [&] { return presetLoad->from_location (plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "33"); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        ASSERT_TRUE (change.apply());
        run (60); // a few of the editor's frames
        const auto shown = frame.capture (knobRow);
        EXPECT_GT (meanDifference (shown, before), 1.0) << "the knobs moved";

        // Reopening builds the editor anew from the processor's values, which makes it the
        // reference for the capture taken just before.
        gui->destroy (plugin);
        host.pump (std::chrono::milliseconds (30));
        ASSERT_TRUE (open());
        run (300);
        const auto fresh = frame.capture (knobRow);
        EXPECT_LT (meanDifference (shown, fresh), 0.2) << "the open editor shows what a fresh one shows";
        // The reopened editor stays open for the next change, so its picture is the one to compare
        // with.
        before = fresh;
    }
    gui->destroy (plugin);
    host.pump (std::chrono::milliseconds (50));
}

} // namespace Tavi::Testing
