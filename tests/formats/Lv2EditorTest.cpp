// The editor of the built Tavi.lv2 as an LV2 host opens it: the plug-in instantiated from the
// bundle's binary, its X11 UI given the instance (instance-access), a parent window, the resize
// feature and the host's scale (ui:scaleFactor), and run from the host's idle calls. A factory
// preset is chosen as hosts apply the bundle's presets: the preset's state (its program number)
// handed to the state interface's restore. (A host of our own on dlopen, as the LV2 fuzz target.)

#include "formats/ImageComparison.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "formats/X11HostFrame.h" // last of ours: its X11 macros break later headers

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Tavi::Testing;

namespace
{
    std::map<std::string, LV2_URID> urids;
    LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
    {
        return urids.emplace (uri, (LV2_URID) urids.size() + 1).first->second;
    }
    LV2_URID_Map uridMap { nullptr, mapUri };

    struct Module
    {
        Module()
        {
            bundle = juce::String (TAVI_LV2_PATH).toStdString() + "/";
            handle = dlopen ((bundle + "libTavi.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return;
            const auto dsp = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
            const auto ui = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (handle, "lv2ui_descriptor"));
            plugin = dsp != nullptr ? dsp (0) : nullptr;
            editor = ui != nullptr ? ui (0) : nullptr;
        }

        std::string bundle;
        void* handle = nullptr; // stays loaded: the module's framework outlives the test
        const LV2_Descriptor* plugin = nullptr;
        const LV2UI_Descriptor* editor = nullptr;
    };

    Module& module()
    {
        static Module m;
        return m;
    }

    using HostFrame = X11HostFrame;

    // One plug-in instance (ports connected, active) and its state interface.
    struct Instance
    {
        Instance()
        {
            const auto* d = module().plugin;
            handle = d->instantiate (d, 48000.0, module().bundle.c_str(), features);
            if (handle == nullptr)
                return;
            state = static_cast<const LV2_State_Interface*> (d->extension_data (LV2_STATE__interface));
            for (uint32_t port = 0; port < 4; ++port)
                d->connect_port (handle, port, audio[port].data());
            for (uint32_t a = 0; a < 2; ++a)
                d->connect_port (handle, 4 + a, atoms[a].data());
            for (uint32_t c = 0; c < 3; ++c)
                d->connect_port (handle, 6 + c, &controls[c]);
            d->activate (handle);
        }

        ~Instance()
        {
            if (handle == nullptr)
                return;
            module().plugin->deactivate (handle);
            module().plugin->cleanup (handle);
        }

        // What a host does with a preset of the bundle: its state, the program number, restored.
        void applyFactoryPreset (int32_t program)
        {
            struct Retrieved
            {
                int32_t program;
                static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
                {
                    if (key != mapUri (nullptr, (std::string (module().plugin->URI) + ":Program").c_str()))
                        return nullptr;
                    *size = sizeof (int32_t);
                    *type = mapUri (nullptr, LV2_ATOM__Int);
                    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                    return &static_cast<Retrieved*> (h)->program;
                }
            } retrieved { program };
            state->restore (handle, Retrieved::retrieve, &retrieved, 0, features);
        }

        LV2_Feature mapFeature { LV2_URID__map, &uridMap };
        const LV2_Feature* features[2] { &mapFeature, nullptr };
        LV2_Handle handle = nullptr;
        const LV2_State_Interface* state = nullptr;
        std::array<std::array<float, 512>, 4> audio {};
        std::array<std::array<uint8_t, 4096>, 2> atoms {};
        std::array<float, 3> controls { 0.0f, 0.0f, 1.0f };
    };

    // The plug-in's UI in the frame, at the host's scale when one is given.
    struct Editor
    {
        Editor (Instance& instance, const HostFrame& frame, float scale)
            : scaleFactor (scale), instanceFeature { LV2_INSTANCE_ACCESS_URI, instance.handle },
              parentFeature { LV2_UI__parent, (void*) (uintptr_t) frame.window }
        {
            options[0] = { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_UI__scaleFactor), sizeof (float),
                           mapUri (nullptr, LV2_ATOM__Float), &scaleFactor };
            options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
            resize.handle = this;
            resize.ui_resize = [] (LV2UI_Feature_Handle h, int w, int height)
            {
                static_cast<Editor*> (h)->requested = { w, height };
                return 0;
            };
            const auto* d = module().editor;
            LV2UI_Widget widget = nullptr;
            handle = d->instantiate (d, module().plugin->URI, module().bundle.c_str(), [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                     nullptr, &widget, features);
            idle = static_cast<const LV2UI_Idle_Interface*> (d->extension_data (LV2_UI__idleInterface));
        }

        ~Editor()
        {
            if (handle != nullptr)
                module().editor->cleanup (handle);
        }

        void run (int milliseconds)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
            while (std::chrono::steady_clock::now() < end)
            {
                idle->idle (handle);
                std::this_thread::sleep_for (std::chrono::milliseconds (4));
            }
        }

        float scaleFactor;
        std::array<LV2_Options_Option, 2> options {};
        LV2UI_Resize resize {};
        LV2_Feature mapFeature { LV2_URID__map, &uridMap };
        LV2_Feature instanceFeature;
        LV2_Feature parentFeature;
        LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[6] { &mapFeature, &instanceFeature, &parentFeature, &resizeFeature, &optionsFeature, nullptr };
        LV2UI_Handle handle = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;
        std::pair<int, int> requested { 0, 0 };
    };

    const juce::Rectangle<int> knobRow { 14, 472, 752, 124 };
} // namespace

class Lv2Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module().plugin != nullptr && module().editor != nullptr) << dlerror();
    }
};

// Presets chosen from the host's list while the editor is open: a few frames later its knob row
// shows what an editor opened afterwards shows for the processor's values.
TEST_F (Lv2Editor, HostPresetRefreshesTheOpenEditor)
{
    HostFrame frame (780, 610);
    if (frame.display == nullptr)
        GTEST_SKIP() << "no X display";
    Instance instance;
    ASSERT_TRUE (instance.handle != nullptr && instance.state != nullptr);

    auto open = std::make_unique<Editor> (instance, frame, 1.0f);
    ASSERT_NE (open->handle, nullptr);
    open->run (300);
    auto before = frame.capture (knobRow);

    for (const int32_t program : { 24, 7, 33 })
    {
        SCOPED_TRACE (program);
        instance.applyFactoryPreset (program);
        // A few of the editor's frames (polled: a sanitized build on a loaded machine is slower),
        // then a little more so the whole row has been drawn.
        for (int waited = 0; waited < 3000 && meanDifference (frame.capture (knobRow), before) <= 1.0; waited += 20)
            open->run (20);
        open->run (100);
        const auto shown = frame.capture (knobRow);
        EXPECT_GT (meanDifference (shown, before), 1.0) << "the knobs moved";

        open.reset();
        open = std::make_unique<Editor> (instance, frame, 1.0f);
        open->run (300);
        const auto fresh = frame.capture (knobRow);
        EXPECT_LT (meanDifference (shown, fresh), 0.2) << "the open editor shows what a fresh one shows";
        before = fresh;
    }
}

// The host's ui:scaleFactor of 2: the UI asks for twice its size and draws at that density.
TEST_F (Lv2Editor, ScaleFactorTwoDoublesTheEditorAndDrawsCrisp)
{
    HostFrame frame (1560, 1220);
    if (frame.display == nullptr)
        GTEST_SKIP() << "no X display";
    Instance instance;
    ASSERT_NE (instance.handle, nullptr);

    const auto one = [&]
    {
        Editor editor (instance, frame, 1.0f);
        editor.run (300);
        EXPECT_EQ (editor.requested, std::make_pair (780, 610));
        return frame.capture (knobRow);
    }();

    Editor editor (instance, frame, 2.0f);
    editor.run (300);
    EXPECT_EQ (editor.requested, std::make_pair (1560, 1220));
    const auto two = frame.capture (knobRow * 2);
    EXPECT_GT (finerThanALogicalPixel (two), 0.06) << "measured 0.11 in the knob row; enlarged from scale 1, 0.02";

    juce::Image down (juce::Image::RGB, one.getWidth(), one.getHeight(), true);
    {
        juce::Graphics g (down);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (two, down.getBounds().toFloat());
    }
    EXPECT_LT (meanDifference (down, one), 3.0) << "drawn down, it is the picture at scale 1";
}
