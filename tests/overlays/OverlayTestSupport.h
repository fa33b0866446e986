#pragma once

#include "TemporaryFolder.h"
#include "editor/EditorTestSupport.h"
#include "editor/TaviAudioProcessorEditor.h"
#include "plugin/TaviAudioProcessor.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace Tavi::OverlayTest
{

using EditorTest::mouseAt;
using EditorTest::pumpMessages;

// Points HOME at a fresh temporary folder for the object's lifetime, so preset files and
// favourites never touch the real user's folder. Create it before any processor.
class ScopedTempHome
{
public:
    ScopedTempHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        folder = Testing::makeTemporaryFolder ("tavi-overlay-home");
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTempHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    std::optional<std::string> previous;
};

// Compares with the committed regression image of that name under tests/overlays/golden;
// TAVI_UPDATE_GOLDEN=1 rewrites it instead.
inline void expectMatchesOverlayGolden (const juce::Image& image, const juce::String& name)
{
    const auto golden = juce::File (TAVI_SOURCE_DIR).getChildFile ("tests/overlays/golden").getChildFile (name + ".png");
    if (juce::SystemStats::getEnvironmentVariable ("TAVI_UPDATE_GOLDEN", {}) == "1")
    {
        golden.getParentDirectory().createDirectory();
        EditorTest::writePng (image, golden);
        return;
    }

    ASSERT_TRUE (golden.existsAsFile()) << "missing " << golden.getFullPathName();
    const auto d = EditorTest::compareImages (image, juce::ImageFileFormat::loadFrom (golden));
    ASSERT_TRUE (d.sameSize) << name;
    EXPECT_LT (d.meanAbsolute, 0.05) << name;
    EXPECT_LT (d.fractionOver16, 0.0005) << name;
}

// Presses and releases the left button at a point in the component's coordinates.
inline void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                   int clicks = 1)
{
    c.mouseDown (mouseAt (c, p, mods, clicks, p));
    c.mouseUp (mouseAt (c, p, mods.withoutMouseButtons(), clicks, p));
}

inline void clickCentre (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

// A click through the button's own machinery (onClick, toggling).
inline void press (juce::Button& b) { b.triggerClick(), pumpMessages(); }

inline juce::KeyPress key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
{
    return { code, mods, text };
}

inline juce::KeyPress letter (char c, juce::ModifierKeys mods = {}) { return { (int) c, mods, (juce::juce_wchar) c }; }

// A processor and its editor in a temporary home, the editor on the desktop so keyboard
// focus works; the processor is prepared and can process blocks.
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        processor = std::make_unique<TaviAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<TaviAudioProcessorEditor*> (processor->createEditor()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->grabKeyboardFocus();
        pumpMessages();
    }

    ~EditorFixture() override
    {
        editor.reset();
        processor->releaseResources();
        processor.reset();
    }

    void processBlocks (int count, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }

    // Writes a user preset holding the processor's current state.
    void saveUser (const juce::String& name) { ASSERT_TRUE (processor->presets.saveUserPreset (name)); }

    ScopedTempHome home;
    std::unique_ptr<TaviAudioProcessor> processor;
    std::unique_ptr<TaviAudioProcessorEditor> editor;
};

} // namespace Tavi::OverlayTest
