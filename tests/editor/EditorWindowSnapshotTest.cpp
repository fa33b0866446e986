/*
 * Renders the whole editor with its overlays open and judges the pictures in two ways. The first
 * test goes through three window sizes and uses loose measures, such as pixel coverage and the
 * share of pixels that differ from a plain picture of the same size. The second fixes presets,
 * mappings and size, then compares with stored pictures. Both work on one editor throughout, so
 * each overlay is closed again before the next picture.
 */
#include "overlays/OverlayTestSupport.h"

#include <cmath>

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    juce::File overlaySnapshotFolder() { return EditorTest::snapshotFolder ("overlays"); }

    // Draws at scale 1 without filling a background first, unlike EditorTest::snapshot, and writes
    // the file before any check, so a failing picture can still be looked at.
    juce::Image render (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        EditorTest::writePng (image, overlaySnapshotFolder().getChildFile (name + ".png"));
        return image;
    }

    // Share of pixels whose colour lies near the given one.
    double shareNear (const juce::Image& image, juce::Colour colour, int tolerance = 40)
    {
        int n = 0;
        // Takes every second pixel both ways, a quarter of the picture, and compares the summed
        // red, green and blue distance with the tolerance, leaving alpha out.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                        + std::abs (p.getBlue() - colour.getBlue()) < tolerance)
                    ++n;
            }
        // The divisor is the number of samples for even sizes: 780 x 610 gives 390 * 305 = 118950.
        return n / ((image.getWidth() / 2.0) * (image.getHeight() / 2.0));
    }
} // namespace

class EditorWindowSnapshot : public EditorFixture
{
};

TEST_F (EditorWindowSnapshot, EveryOverlayAtTheSmallestAndLargestSize)
{
    struct Size { int w, h; const char* name; };
    const Size sizes[] { { 700, 550, "min" }, { 1040, 820, "max" }, { 780, 610, "default" } };

    saveUser ("My Pad");
    processor->presets.loadFactoryPreset (3, true);
    // A mapping is made by learning: the target is armed first, then controller 74 arrives in a
    // processed block.
    processor->midiTable.armLearn ((int) MidiTargetKind::Radius, 0);
    juce::MidiBuffer cc;
    cc.addEvent (juce::MidiMessage::controllerEvent (1, 74, 20), 0);
    processBlocks (1, cc);
    processor->midiTable.cancelLearn();

    for (const auto& s : sizes)
    {
        editor->setSize (s.w, s.h);
        processBlocks (4);
        editor->timerCallback();

        // The plain picture is the baseline for the comparisons at the end of this pass, so it is
        // taken before any overlay opens.
        const auto plain = render (*editor, juce::String ("editor-") + s.name);
        EXPECT_GT (EditorTest::coverage (plain), 0.05) << s.name;

        editor->openBrowser();
        const auto browser = render (*editor, juce::String ("browser-") + s.name);
        EXPECT_TRUE (editor->getPresetBrowser().isVisible());
        editor->getPresetBrowser().closeBrowser();

        editor->setMidiMapMode (true);
        // Leaves Mix waiting for a controller, so the overlay has a learning target to show beside
        // the mapped Radius.
        processor->midiTable.armLearn ((int) MidiTargetKind::Mix, 0);
        editor->timerCallback();
        const auto midi = render (*editor, juce::String ("midimap-") + s.name);
        // The violet and cyan frames show up.
        EXPECT_GT (shareNear (midi, Theme::violet.interpolatedWith (Theme::bgBase, 0.5f), 80), 0.001) << s.name;
        editor->setMidiMapMode (false);

        editor->getKnobForSlot (1).onLfoRequested (editor->getKnobForSlot (1));
        const auto lfo = render (*editor, juce::String ("lfo-") + s.name);
        EXPECT_TRUE (editor->getLfoPopover().isVisible());
        editor->getLfoPopover().setVisible (false);

        // The browser panel covers most of the window with its own surface.
        EXPECT_GT (EditorTest::compareImages (plain, browser).fractionOver16, 0.3) << s.name;
        // The popover is smaller than the browser, hence the lower bound. Pictures of unequal size
        // would give 0 and fail too.
        EXPECT_GT (EditorTest::compareImages (plain, lfo).fractionOver16, 0.02) << s.name;
    }
}

TEST_F (EditorWindowSnapshot, RegressionImages)
{
    saveUser ("Alpha Pad");
    processor->presets.loadFactoryPreset (1, true);
    processor->presets.toggleFavourite ("factory:Behind the Listener");
    editor->timerCallback();

    editor->openBrowser();
    expectMatchesOverlayGolden (render (*editor, "golden-browser"), "browser-780x610");
    editor->getPresetBrowser().closeBrowser();

    // Writes the mappings straight into the table, one for each of three "src" values, so the
    // picture does not depend on learning.
    juce::ValueTree tree ("MidiMappings");
    tree.appendChild (juce::ValueTree ("Map", { { "src", 0 }, { "ch", 0 }, { "num", 74 }, { "kind", 11 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Map", { { "src", 1 }, { "ch", 10 }, { "num", 39 }, { "kind", 16 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Map", { { "src", 2 }, { "ch", 0 }, { "num", 0 }, { "kind", 2 } }), nullptr);
    processor->midiTable.readMappingsTree (tree);
    editor->setMidiMapMode (true);
    processor->midiTable.armLearn ((int) MidiTargetKind::Depth, 0);
    processor->midiTable.disarmLearn();
    editor->timerCallback();
    expectMatchesOverlayGolden (render (*editor, "golden-midimap"), "midimap-780x610");
    editor->setMidiMapMode (false);

    editor->setSize (700, 550);
    editor->timerCallback();
    editor->getKnobForSlot (1).onLfoRequested (editor->getKnobForSlot (1));
    expectMatchesOverlayGolden (render (*editor, "golden-lfo"), "lfo-700x550");
}
