// Every pop-up menu of the editor in its theme and inside its window, and the tooltips of its
// controls.

#include "editor/PresetPillButton.h"
#include "overlays/OverlayTestSupport.h"

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // The menu window JUCE opened inside the editor (its component is named "menu").
    juce::Component* openMenuIn (juce::Component& editor)
    {
        // Messages run first so that a menu shown asynchronously can appear. Only direct children
        // are searched: a menu opened as a desktop window of its own gives null, which the caller
        // reports as a failure.
        pumpMessages();
        for (auto* child : editor.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }
} // namespace

class EditorMenus : public EditorFixture
{
protected:
    // A failed ASSERT in expectThemed returns before the menu is dismissed. Closing it here covers
    // that case, ahead of the base fixture's destructor.
    ~EditorMenus() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
    }

    // Opens a menu, checks it is drawn by the editor's look-and-feel inside the editor, closes it.
    void expectThemed (const char* name, const std::function<void()>& open)
    {
        // Puts the menu's name into each failure message below, since all the menus share these
        // checks.
        SCOPED_TRACE (name);
        open();
        auto* menu = openMenuIn (*editor);
        // ASSERT leaves only this helper, so the test still goes on to the next menu.
        ASSERT_NE (menu, nullptr) << "no menu inside the editor";
        EXPECT_EQ (&menu->getLookAndFeel(), &editor->getLookAndFeel());
        // The comparison above would also hold if menu and editor both fell back to the default
        // look; the cast shows that the shared look is the theme.
        EXPECT_NE (dynamic_cast<Theme::TaviLookAndFeel*> (&menu->getLookAndFeel()), nullptr);
        EXPECT_FALSE (menu->isOpaque()) << "rounded and shadowed";
        // The menu must be gone before the next call, or openMenuIn could find this one again and
        // pass the wrong menu.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
    }
};

TEST_F (EditorMenus, EveryMenuIsInTheThemeAndInsideTheWindow)
{
    const auto rightClick = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::popupMenuClickModifier);

    // Handlers are called directly with made-up mouse events, so the real pointer's position plays
    // no part in opening the menu.
    expectThemed ("knob", [&] {
        auto& knob = editor->getKnobForSlot (1);
        knob.mouseDown (mouseAt (knob, knob.getLocalBounds().getCentre().toFloat(), rightClick));
    });
    expectThemed ("info", [&] { editor->openInfoMenu(); });
    expectThemed ("MIDI map", [&] {
        editor->setMidiMapMode (true);
        auto& overlay = editor->getMidiMapOverlay();
        // The knob's centre is converted to the editor's coordinates and then passed as a point of
        // the overlay, which is right only while both have the same origin.
        const auto target = editor->getLocalArea (&editor->getKnobForSlot (2), editor->getKnobForSlot (2).getLocalBounds()).getCentre();
        overlay.mouseDown (mouseAt (overlay, target.toFloat(), rightClick));
    });
    // Map mode is left only after the menu has been checked and closed, so that the next case
    // starts from the normal editor.
    editor->setMidiMapMode (false);

    expectThemed ("search field", [&] {
        editor->openBrowser();
        auto& field = editor->getPresetBrowser().getSearchField();
        field.grabKeyboardFocus();
        field.mouseDown (mouseAt (field, { 20.0f, 10.0f }, rightClick));
    });
    editor->getPresetBrowser().closeBrowser();

    expectThemed ("LFO rate box", [&] {
        // The rate box belongs to the LFO popover, so the popover is requested first through the
        // knob's own callback.
        editor->getKnobForSlot (1).onLfoRequested (editor->getKnobForSlot (1));
        editor->getLfoPopover().getRateBox().showPopup();
    });
}

// The tooltip window is the editor's own child, drawn by the theme with rounded corners; it
// exists while the mouse is over the editor.
TEST_F (EditorMenus, TooltipWindowIsThemed)
{
    auto* window = &editor->getTooltipWindow();
    EXPECT_EQ (window->getParentComponent(), editor.get());
    EXPECT_FALSE (window->isOpaque());
    EXPECT_EQ (&window->getLookAndFeel(), &editor->getLookAndFeel());

    // Checked before messages run: the window's timer hides a shown tip once it finds the mouse
    // over no component, which is where the test server's pointer is.
    window->displayTip (editor->localPointToGlobal (juce::Point<int> (100, 100)), "RADIUS  ·  78%\nHow far.\nMIDI: Any Ch CC 74");
    ASSERT_TRUE (window->isVisible());
    // The window is a child of the editor, so its bounds are already in the editor's coordinates
    // and can be compared directly.
    EXPECT_TRUE (editor->getLocalBounds().contains (window->getBounds()));
    // Renders the component into an image of its own, so the check does not depend on what the
    // display shows.
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    EXPECT_GT (EditorTest::coverage (image, juce::Colours::black), 0.5);
    window->hideTip();
}

class EditorTooltips : public EditorFixture
{
protected:
    // Asks the editor for the text directly, with no hover delay or tooltip window involved.
    juce::String tip (juce::Component& c) { return editor->tooltipFor (c); }
};

// Each control names itself and its value, says what it does, and shows its binding.
TEST_F (EditorTooltips, NameValueWhatItDoesAndBinding)
{
    // The values expected below belong to this preset; loading it first makes them independent of
    // the start-up state.
    processor->presets.loadFactoryPreset (0, true);
    // Called by hand, so the test need not wait for the timer to tick.
    editor->timerCallback();

    struct Case
    {
        const char* name;
        juce::Component* control;
        const char* expectedStart;
    };
    // Only the start of each tip is fixed, which leaves the descriptions free to change. The bytes
    // C2 B7 are the UTF-8 middle dot, so the literals must be decoded with fromUTF8. The pill,
    // previous and next entries all expect the loaded preset's name.
    const Case cases[] {
        { "radius knob's slider", &editor->getKnobForSlot (1).getSlider(), "Radius  \xc2\xb7  78%" },
        { "speed knob", &editor->getKnobForSlot (0), "Speed  \xc2\xb7  2 Bars" },
        { "mono bass knob", &editor->getKnobForSlot (5), "Mono Bass  \xc2\xb7  110 Hz" },
        { "ORBIT", &editor->getModeButton (0), "Motion: ORBIT  \xc2\xb7  on" },
        { "STEP", &editor->getModeButton (4), "Motion: STEP  \xc2\xb7  off" },
        { "sync", &editor->getSyncButton(), "Tempo Sync  \xc2\xb7  on" },
        { "dual", &editor->getDualButton(), "Dual Mirror  \xc2\xb7  single" },
        { "direction", &editor->getDirectionButton(), "Direction  \xc2\xb7  clockwise" },
        { "react", &editor->getReactButton(), "Audio Reactive  \xc2\xb7  off" },
        { "bypass", &editor->getActiveButton(), "Bypass  \xc2\xb7  active" },
        { "previous", &editor->getPrevButton(), "Previous Preset  \xc2\xb7  Celestial 360 Orbit" },
        { "next", &editor->getNextButton(), "Next Preset  \xc2\xb7  Celestial 360 Orbit" },
        { "mutate", &editor->getMutateButton(), "Mutate\nMutate spatial trajectory" },
        { "MIDI", &editor->getMidiButton(), "MIDI Map  \xc2\xb7  0 mappings" },
        { "info", &editor->getInfoButton(), "More\n" },
        { "pill", &editor->getPresetPill(), "Preset  \xc2\xb7  Celestial 360 Orbit" },
        { "radar", &editor->getRadar(), "Tavi Field  \xc2\xb7  x 0.00, y 0.65" },
    };
    for (const auto& c : cases)
    {
        const auto text = tip (*c.control);
        EXPECT_TRUE (text.startsWith (juce::String::fromUTF8 (c.expectedStart))) << c.name << ": " << text;
        // The first line holds the name and any value, so a second line is needed for the
        // description.
        EXPECT_GE (juce::StringArray::fromLines (text).size(), 2) << c.name << ": what it does";
        // This baseline shows that the binding lines found later come from the mappings added
        // below.
        EXPECT_FALSE (text.contains ("MIDI: ")) << c.name << ": nothing mapped yet";
    }

    // Mapped controls add their binding line.
    juce::ValueTree tree ("MidiMappings");
    // As the expectations below show, src 0 reads as a CC and src 1 as a note, while ch 0 means
    // any channel. Kind 11 reaches the radius knob, kind 5 with sub 4 the STEP button, and kind 17
    // the radar's X axis.
    tree.appendChild (juce::ValueTree ("Map", { { "src", 0 }, { "ch", 0 }, { "num", 74 }, { "kind", 11 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Map", { { "src", 1 }, { "ch", 10 }, { "num", 39 }, { "kind", 5 }, { "sub", 4 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Map", { { "src", 0 }, { "ch", 2 }, { "num", 1 }, { "kind", 17 } }), nullptr);
    processor->midiTable.readMappingsTree (tree);
    EXPECT_TRUE (tip (editor->getKnobForSlot (1)).endsWith ("\nMIDI: Any Ch CC 74"));
    EXPECT_TRUE (tip (editor->getModeButton (4)).endsWith ("\nMIDI: Ch 10 Note Eb1 (39)"));
    EXPECT_TRUE (tip (editor->getRadar()).contains ("\nMIDI X: Ch 2 CC 1"));
    EXPECT_TRUE (tip (editor->getMidiButton()).startsWith (juce::String::fromUTF8 ("MIDI Map  \xc2\xb7  3 mappings")));

    // The value follows the control.
    editor->getKnobForSlot (1).getSlider().setValue (0.5, juce::sendNotificationSync);
    // The synchronous notification has reached the slider's listeners before setValue returns, so
    // the new text can be read without running messages.
    EXPECT_TRUE (tip (editor->getKnobForSlot (1)).startsWith (juce::String::fromUTF8 ("Radius  \xc2\xb7  50%")));
}

// The overlays' controls have tooltips too; map mode describes the target under the mouse.
TEST_F (EditorTooltips, OverlaysAndTheMeter)
{
    editor->getKnobForSlot (1).onLfoRequested (editor->getKnobForSlot (1));
    auto& popover = editor->getLfoPopover();
    // The casts give the list one element type; the getters return different component classes,
    // from which none could be deduced.
    for (juce::Component* c : { (juce::Component*) &popover.getPowerButton(), (juce::Component*) &popover.getShapePill (2),
                                (juce::Component*) &popover.getRateBox(), (juce::Component*) &popover.getPolarityButton(),
                                (juce::Component*) &popover.getDepthKnob().getSlider(), (juce::Component*) &popover.getClearButton(),
                                (juce::Component*) &popover.getCloseButton() })
        EXPECT_TRUE (tip (*c).contains ("\n")) << c->getName() << ": " << tip (*c);
    // The rate itself is left out of the expected text, so a different default does not break the
    // test.
    EXPECT_TRUE (tip (popover.getRateBox()).startsWith (juce::String::fromUTF8 ("Rate  \xc2\xb7  ")));
    popover.setVisible (false);

    editor->openBrowser();
    auto& browser = editor->getPresetBrowser();
    for (juce::Component* c : { (juce::Component*) &browser.getSearchField(), (juce::Component*) &browser.getSaveToggleButton(),
                                (juce::Component*) &browser.getCloseButton() })
        EXPECT_TRUE (tip (*c).contains ("\n")) << tip (*c);
    browser.closeBrowser();

    // Over the meter (the editor itself paints it), the output levels.
    const auto meter = editor->getMeterBounds().getCentre();
    // The meter has no component to ask, so the editor's answer depends on where the mouse is; the
    // pointer has to move before the tip is read. This test plays no audio, so both channels are
    // silent.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (editor->localPointToGlobal (meter).toFloat());
    EXPECT_TRUE (tip (*editor).startsWith (juce::String::fromUTF8 ("Output Level  \xc2\xb7  L silent, R silent"))) << tip (*editor);

    editor->setMidiMapMode (true);
    const auto knob = editor->getLocalArea (&editor->getKnobForSlot (1), editor->getKnobForSlot (1).getLocalBounds()).getCentre();
    // The overlay is asked, but the answer concerns the knob beneath the pointer. No mapping is
    // loaded in this test, hence "not mapped".
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (editor->localPointToGlobal (knob).toFloat());
    EXPECT_TRUE (tip (editor->getMidiMapOverlay()).startsWith (juce::String::fromUTF8 ("Radius  \xc2\xb7  not mapped")))
        << tip (editor->getMidiMapOverlay());
    editor->setMidiMapMode (false);
}

// In the Standalone the theme is the default look (its Options menu and settings dialog take it)
// while the editor exists; in a plug-in host the process's default look is left alone.
TEST (EditorStandaloneLook, ThemeIsTheDefaultLookOnlyInTheStandalone)
{
    // Declared first and so destroyed last, after the processors that are created in the loop.
    OverlayTest::ScopedTempHome home;
    const auto* builtIn = &juce::LookAndFeel::getDefaultLookAndFeel();
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        // The AudioProcessor constructor reads this type, so it is set before the processor is
        // built and reset straight after, which keeps it from reaching processors made later.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        TaviAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        {
            // The inner block destroys the editor while its processor still exists, and before the
            // default look is compared again.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            const bool themed = dynamic_cast<Theme::TaviLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
            EXPECT_EQ (themed, type == juce::AudioProcessor::wrapperType_Standalone) << (int) type;
        }
        // Checked for both types: the plug-in case must never have changed the look, and the
        // Standalone case must have put it back.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), builtIn) << "restored when the editor goes";
    }
}
