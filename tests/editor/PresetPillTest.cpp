/*
 * Drives the preset pill with made-up mouse and key events and watches its callbacks, tooltips,
 * geometry and naming state. Mouse tests work on a bare pill of 335 by 28, the size on which the
 * click coordinates depend. Naming tests that need keyboard focus put the pill in a real desktop
 * window beside a second focusable component. Key presses and focus changes take effect through
 * queued messages, so those tests pump the message queue before they check the outcome.
 */
#include "EditorTestSupport.h"
#include "editor/PresetPillButton.h"
#include "editor/ThemeFonts.h"

using namespace Tavi;
using Pill = TaviAudioProcessorEditor::PresetPillButton;

namespace
{
    struct Calls
    {
        int browser = 0, favourite = 0, save = 0;
        std::vector<juce::String> names;

        void attach (Pill& pill)
        {
            // The callbacks hold a pointer to this object, so it must stay in place for as long as
            // the pill may call them.
            pill.onOpenBrowser = [this] { ++browser; };
            pill.onFavouriteClicked = [this] { ++favourite; };
            pill.onSaveClicked = [this] { ++save; };
            pill.onNameCommitted = [this] (const juce::String& n) { names.push_back (n); };
        }
    };

    // A desktop window holding the pill and a focusable neighbour, so focus can move.
    struct PillWindow : juce::Component
    {
        PillWindow()
        {
            setSize (400, 60);
            addAndMakeVisible (pill);
            pill.setBounds (10, 10, 335, 28);
            addAndMakeVisible (neighbour);
            neighbour.setBounds (350, 10, 40, 28);
            neighbour.setWantsKeyboardFocus (true);
            // Keyboard focus needs a visible component with a native window behind it; without
            // this the focus tests could not move focus.
            addToDesktop (0);
            setVisible (true);
        }

        Pill pill;
        juce::Component neighbour;
    };
} // namespace

class PresetPill : public EditorTest::ThemedTest
{
protected:
    void pressKey (Pill& pill, int keyCode)
    {
        // The key goes straight to the text editor, which reports return and escape by a posted
        // message, so the result shows up after the pump.
        pill.getNameEditor().keyPressed (juce::KeyPress (keyCode));
        EditorTest::pumpMessages();
    }
};

TEST_F (PresetPill, ClickZones)
{
    Pill pill;
    pill.setSize (335, 28); // body right edge 334, save box (298, 4.5, 19, 19)
    Calls calls;
    calls.attach (pill);

    struct Case { float x, y; int browser, favourite, save; };
    // The save box spans x from 298 to 317: 307.5 is its centre, 298.5 at y = 5 lies just inside
    // its top left corner, and 324 is already past it. Checking the three counters together shows
    // that a click triggers one action and no second one.
    const Case cases[] {
        { 26, 14, 0, 1, 0 },   // the heart zone ends at x = 26
        { 27, 14, 1, 0, 0 },
        { 4, 2, 0, 1, 0 },
        { 307.5f, 14, 0, 0, 1 },
        { 298.5f, 5, 0, 0, 1 },
        { 296, 14, 1, 0, 0 },  // just left of the save box
        { 324, 14, 1, 0, 0 },  // the chevron opens the browser
    };
    for (const auto& c : cases)
    {
        calls = {};
        calls.attach (pill);
        pill.mouseDown (EditorTest::mouseAt (pill, { c.x, c.y }));
        EXPECT_EQ (calls.browser, c.browser) << c.x;
        EXPECT_EQ (calls.favourite, c.favourite) << c.x;
        EXPECT_EQ (calls.save, c.save) << c.x;
    }
}

TEST_F (PresetPill, TooltipsFollowTheZoneAndThePresetState)
{
    Pill pill;
    pill.setSize (335, 28);

    struct Case { bool favourite, modified, user; float x; const char* tip; };
    const Case cases[] {
        { false, false, false, 10, "Add to Favorites" },
        { true, false, false, 10, "Remove from Favorites" },
        { true, true, false, 10, "Snapshot & Favorite this mutated preset" },
        { false, false, false, 307, "Save as new User Preset (Cmd+S)" },
        { false, false, true, 307, "Save changes to this User Preset (Cmd+S | Cmd+Shift+S: Save As)" },
        { false, false, false, 150, "Open Preset Browser" },
    };
    for (const auto& c : cases)
    {
        pill.setPresetState ("Orbit", c.favourite, c.modified, c.user);
        // The tooltip depends on the zone under the mouse, so the pointer has to move there first;
        // the exit below clears the hover for the next case.
        pill.mouseMove (EditorTest::mouseAt (pill, { c.x, 14 }));
        EXPECT_EQ (pill.getTooltip(), juce::String (c.tip));
        pill.mouseExit (EditorTest::mouseAt (pill, { -10, -10 }));
    }
}

TEST_F (PresetPill, ModifiedDotStaysLeftOfTheSaveIcon)
{
    Pill pill;
    pill.setSize (335, 28);
    const auto r = pill.getBody();

    pill.setPresetState ("Orbit", false, true, false);
    const float shortLeft = pill.getModifiedDotBounds().getX();
    // The dot follows the name: it starts 26 in from the body's left edge, plus the width of the
    // text in the bold 11 point font, plus a gap of 6.
    EXPECT_NEAR (shortLeft, r.getX() + 26 + Theme::uiFont (11.0f, true).getStringWidthFloat ("Orbit") + 6, 1e-3f);

    // These 220 characters are far wider than the pill, so the dot's position must come from the
    // limit on the text width and not from the text itself.
    pill.setPresetState (juce::String::repeatedString ("Very Long Preset Name ", 10), false, true, false);
    EXPECT_LE (pill.getModifiedDotBounds().getX(), r.getX() + 20 + std::max (30.0f, r.getWidth() - 68) + 1e-3f);
    EXPECT_LT (pill.getModifiedDotBounds().getRight(), pill.getSaveBox().getX());
}

TEST_F (PresetPill, NamingCommitsTrimmedTextOnReturn)
{
    PillWindow window;
    auto& pill = window.pill;
    Calls calls;
    calls.attach (pill);

    pill.beginNameEntry ("User 1");
    EXPECT_TRUE (pill.isNaming());
    // The field is inset by 2 at the top and bottom (28 - 4 = 24) and ends at x = 287, short of
    // the save box at 298.
    EXPECT_EQ (pill.getNameEditor().getBounds(), juce::Rectangle<int> (2, 2, 285, 24));
    EXPECT_EQ (pill.getNameEditor().getHighlightedText(), "User 1");

    pill.mouseDown (EditorTest::mouseAt (pill, { 10, 14 })); // clicks are ignored while naming
    EXPECT_EQ (calls.favourite, 0);

    pill.getNameEditor().setText ("  Night Drive \t", false);
    pressKey (pill, juce::KeyPress::returnKey);
    EXPECT_FALSE (pill.isNaming());
    EXPECT_EQ (calls.names, (std::vector<juce::String> { "Night Drive" }));

    // The same click that was ignored during naming now counts, which shows that naming was what
    // blocked it.
    pill.mouseDown (EditorTest::mouseAt (pill, { 10, 14 }));
    EXPECT_EQ (calls.favourite, 1);
}

TEST_F (PresetPill, BlankReturnEscapeAndFocusLossSaveNothing)
{
    PillWindow window;
    auto& pill = window.pill;
    Calls calls;
    calls.attach (pill);

    // Spaces trim to nothing, so return closes the field without passing on an empty name.
    pill.beginNameEntry ("   ");
    pressKey (pill, juce::KeyPress::returnKey);
    EXPECT_FALSE (pill.isNaming());

    pill.beginNameEntry ("Keep Me");
    pressKey (pill, juce::KeyPress::escapeKey);
    EXPECT_FALSE (pill.isNaming());

    pill.beginNameEntry ("Keep Me Too");
    // If the field never had focus, it could not lose it and the next check would tell nothing, so
    // the test stops here.
    ASSERT_TRUE (pill.getNameEditor().hasKeyboardFocus (true)) << "the test window did not get focus";
    window.neighbour.grabKeyboardFocus();
    EditorTest::pumpMessages();
    EXPECT_FALSE (pill.isNaming());

    EXPECT_TRUE (calls.names.empty());
}

TEST_F (PresetPill, StaleFocusLossDoesNotEndANewNaming)
{
    PillWindow window;
    auto& pill = window.pill;

    pill.beginNameEntry ("First");
    window.neighbour.grabKeyboardFocus(); // focus-lost is queued ...
    pill.beginNameEntry ("Second");       // ... and a new naming starts before it arrives
    EditorTest::pumpMessages();
    EXPECT_TRUE (pill.isNaming());
}

TEST_F (PresetPill, SavedFlashLastsItsTime)
{
    Pill pill;
    pill.setSize (335, 28);
    EXPECT_FALSE (pill.isFlashShowing());
    pill.startSavedFlash();
    EXPECT_TRUE (pill.isFlashShowing());
    pill.updateFlash();
    EXPECT_TRUE (pill.isFlashShowing());

    // No messages are pumped during the sleep, so a timer cannot have ended the flash:
    // isFlashShowing has to work from the elapsed time, even before updateFlash is called again.
    juce::Thread::sleep ((int) Pill::savedFlashMilliseconds + 30);
    EXPECT_FALSE (pill.isFlashShowing());
    pill.updateFlash();
}

TEST_F (PresetPill, SnapshotStates)
{
    juce::Component column;
    // Pills are 28 high with gaps of 8, hence the step of 36; the extra 8 gives the bottom the
    // same margin as the top.
    column.setSize (355, 5 * 36 + 8);
    std::array<Pill, 5> pills;
    for (size_t i = 0; i < pills.size(); ++i)
    {
        column.addAndMakeVisible (pills[i]);
        pills[i].setBounds (10, 8 + (int) i * 36, 335, 28);
    }
    pills[0].setPresetState ("Celestial 360 Orbit", false, false, false);
    pills[1].setPresetState ("Celestial 360 Orbit", true, false, false);
    pills[1].mouseEnter (EditorTest::mouseAt (pills[1], { 150, 14 }));
    pills[2].setPresetState ("Celestial 360 Orbit", true, true, false);
    pills[3].setPresetState ("Night Drive", true, false, true);
    pills[3].startSavedFlash();
    pills[4].beginNameEntry ("User Preset 3");

    const auto image = EditorTest::snapshot (column, "pill");
    EXPECT_GT (EditorTest::coverage (image), 0.2);
}
