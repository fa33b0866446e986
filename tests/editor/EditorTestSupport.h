#pragma once

#include "editor/TaviLookAndFeel.h"
#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// JUCE's own run loop step (the plug-in wrappers declare it the same way).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Tavi::EditorTest
{

// Runs the messages already queued (async text-editor notifications, focus changes).
inline void pumpMessages()
{
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A synthetic mouse event at a point in the component's coordinates.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                                 juce::Point<float> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now,
             downPosition, now, clicks, false };
}

// Sets the editor's look-and-feel as the default for every component of a test.
class ThemedTest : public ::testing::Test
{
protected:
    ThemedTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ThemedTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    Theme::TaviLookAndFeel lookAndFeel;
};

// Where the snapshots of a run are written for looking at: $TAVI_SNAPSHOT_DIR when set, else
// a folder in the run's temporary home (removed with it).
inline juce::File snapshotFolder (const char* name = "editor")
{
    const char* kept = std::getenv ("TAVI_SNAPSHOT_DIR");
    auto root = kept != nullptr && *kept != 0 ? juce::File (kept)
                                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("snapshots");
    auto folder = root.getChildFile (name);
    folder.createDirectory();
    return folder;
}

inline void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

// The component rendered over the window background at the given scale, also written
// to the snapshot folder under the name.
inline juce::Image snapshot (juce::Component& component, const juce::String& name, float scale = 2.0f)
{
    const auto content = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (Theme::bgBase);
        g.drawImageAt (content, 0, 0);
    }
    writePng (image, snapshotFolder().getChildFile (name + ".png"));
    return image;
}

// An image drawn by a function into w x h logical pixels at the given scale, over the
// window background, written to the snapshot folder.
template <typename Draw>
juce::Image drawn (int w, int h, const juce::String& name, Draw&& draw, float scale = 2.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    {
        juce::Graphics g (image);
        g.fillAll (Theme::bgBase);
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
    }
    writePng (image, snapshotFolder().getChildFile (name + ".png"));
    return image;
}

struct ImageDifference
{
    double meanAbsolute = 0.0;    // mean channel difference, 0..255
    double fractionOver16 = 0.0;  // share of pixels with a channel off by more than 16
    bool sameSize = false;
};

inline ImageDifference compareImages (const juce::Image& a, const juce::Image& b)
{
    ImageDifference d;
    d.sameSize = a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
    if (! d.sameSize)
        return d;

    double total = 0.0;
    int over = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int diffs[] { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) };
            int worst = 0;
            for (auto v : diffs)
            {
                total += v;
                worst = std::max (worst, v);
            }
            over += worst > 16 ? 1 : 0;
        }

    const double pixels = (double) a.getWidth() * a.getHeight();
    d.meanAbsolute = total / (pixels * 4.0);
    d.fractionOver16 = over / pixels;
    return d;
}

// Compares with the committed regression image of that name; TAVI_UPDATE_GOLDEN=1
// rewrites it instead.
inline void expectMatchesGolden (const juce::Image& image, const juce::String& name)
{
    const auto golden = juce::File (TAVI_SOURCE_DIR).getChildFile ("tests/editor/golden").getChildFile (name + ".png");
    if (juce::SystemStats::getEnvironmentVariable ("TAVI_UPDATE_GOLDEN", {}) == "1")
    {
        writePng (image, golden);
        return;
    }

    ASSERT_TRUE (golden.existsAsFile()) << "missing " << golden.getFullPathName();
    const auto expected = juce::ImageFileFormat::loadFrom (golden);
    const auto d = compareImages (image, expected);
    ASSERT_TRUE (d.sameSize) << name;
    // Renders here are deterministic; the slack only absorbs rasteriser or font updates.
    // A shortened knob pointer changes 0.09 % of the pixels, a dimmer radar disc moves the mean by 0.3.
    EXPECT_LT (d.meanAbsolute, 0.05) << name;
    EXPECT_LT (d.fractionOver16, 0.0005) << name;
}

// Share of pixels that differ visibly from the background colour.
inline double coverage (const juce::Image& image, juce::Colour background = Theme::bgBase)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                    + std::abs (p.getBlue() - background.getBlue()) > 24)
                ++count;
        }
    return count / ((double) image.getWidth() * image.getHeight());
}

} // namespace Tavi::EditorTest
