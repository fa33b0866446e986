/*
 * Drives the real editor and its processor together and checks that each follows the other. Input
 * goes in as key presses, clicks, menu results, direct calls of the controls' callbacks or MIDI in
 * processed blocks; results are read from parameters, presets, the mapping table and the controls.
 * No timer is waited for: a test calls timerCallback itself where the editor has to pick up an
 * outside change, and pumpMessages where a result arrives through the message queue. Steps within
 * a test build on each other, so their order matters.
 */
#include "editor/PresetPillButton.h"
#include "overlays/OverlayTestSupport.h"

#include <malloc.h>

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // Lists the texts of the menu's top level in order. Section headers are not separators, so
    // they are counted as well, which the expected list in the InfoMenu test relies on.
    std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                texts.push_back (it.getItem().text);
        return texts;
    }

    // Matches by prefix, so a caller can leave out a count at the end, as in "Clear All Knob
    // LFOs", when it checks that an item is absent.
    bool contains (const std::vector<juce::String>& texts, const juce::String& prefix)
    {
        return std::any_of (texts.begin(), texts.end(), [&] (const juce::String& t) { return t.startsWith (prefix); });
    }

    // Reads the parameter in its own units, not normalised to 0..1: mode button 4 reads back as
    // 4.0.
    float plain (TaviAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

class EditorWindow : public EditorFixture
{
protected:
    TaviAudioProcessorEditor::PresetPillButton& pill() { return editor->getPresetPill(); }

    // Arms the target and then sends one controller message through the audio path, where the
    // learning takes place. A call with a new target and controller adds one mapping.
    void learnController (MidiTargetKind kind, int cc)
    {
        processor->midiTable.armLearn ((int) kind, 0);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 5), 0);
        processBlocks (1, midi);
    }
};

TEST_F (EditorWindow, LayoutFigures)
{
    // Up to 780 x 610 the rows keep their heights (48 and 124, buttons 30, knobs 106, inset 9);
    // beyond, they grow with the smaller of the two proportions (4/3 at 1040 x 820).
    struct Case
    {
        // The first row of figures differs in every case; the defaults below hold for windows in
        // which the rows do not grow.
        int w, h;
        int pillWidth, nextX, mutateX, radarHeight, toggleY, knobY, modeWidth, switchX, knobWidth;
        int toggleHeight = 48, knobRowHeight = 124, buttonHeight = 30, knobHeight = 106, inset = 9;
    };
    // At 900 x 700 the proportions are 900 / 780 = 1.154 and 700 / 610 = 1.148. The smaller gives
    // 48 * 1.148 = 55 for the toggle row and 124 * 1.148 = 142 for the knob row. At 1040 x 550 the
    // height has not grown, so the rows stay at 48 and 124 although the window is wide.
    const Case cases[] {
        { 700, 550, 255, 405, 437, 280, 354, 412, 61, 430, 92 },
        { 780, 610, 335, 485, 517, 340, 414, 472, 74, 510, 104 },
        { 1040, 820, 595, 745, 777, 493, 567, 641, 118, 770, 141, 64, 165, 40, 141, 12 },
        { 1040, 550, 595, 745, 777, 280, 354, 412, 118, 770, 141 },
        { 900, 700, 455, 605, 637, 405, 479, 544, 94, 630, 121, 55, 142, 34, 122, 10 },
    };
    // The switches' widths: each as wide as its longest label needs, whatever the window's size.
    const int switchWidths[] { 38, 48, 34, 42, 64 };

    for (const auto& c : cases)
    {
        editor->setSize (c.w, c.h);
        const auto pillBounds = pill().getBounds();
        // The pill takes up all the extra width of the top bar: it is 445 narrower than the window
        // in every case, 780 - 445 = 335.
        EXPECT_EQ (pillBounds, juce::Rectangle<int> (146, 13, c.pillWidth, 28)) << c.w;
        EXPECT_EQ (editor->getPrevButton().getBounds(), juce::Rectangle<int> (116, 13, 26, 28));
        EXPECT_EQ (editor->getNextButton().getX(), c.nextX) << c.w;
        EXPECT_EQ (editor->getMutateButton().getX(), c.mutateX) << c.w;
        EXPECT_EQ (editor->getMidiButton().getBounds(), juce::Rectangle<int> (c.w - 169, 13, 54, 28));
        EXPECT_EQ (editor->getActiveButton().getBounds(), juce::Rectangle<int> (c.w - 109, 13, 60, 28));
        EXPECT_EQ (editor->getInfoButton().getBounds(), juce::Rectangle<int> (c.w - 44, 13, 30, 28));
        EXPECT_EQ (editor->getMeterBounds(), juce::Rectangle<int> (c.w - 225, 18, 50, 18));
        // The radar gets the height that the two rows leave over. At 780 x 610 it ends at 64 + 340
        // = 404, ten above the toggle row.
        EXPECT_EQ (editor->getRadar().getBounds(), juce::Rectangle<int> (14, 64, c.w - 28, c.radarHeight)) << c.w;
        EXPECT_EQ (editor->getToggleRowBounds(), juce::Rectangle<int> (14, c.toggleY, c.w - 28, c.toggleHeight)) << c.w;
        EXPECT_EQ (editor->getKnobRowBounds(), juce::Rectangle<int> (14, c.knobY, c.w - 28, c.knobRowHeight)) << c.w;

        EXPECT_EQ (editor->getModeButton (0).getBounds(), juce::Rectangle<int> (24, c.toggleY + c.inset, c.modeWidth, c.buttonHeight)) << c.w;
        // Checking the sixth button against the first proves equal widths and gaps of 5: at 780 it
        // starts at 24 + 5 * 79 = 419.
        EXPECT_EQ (editor->getModeButton (5).getX(), 24 + 5 * (c.modeWidth + 5)) << c.w;
        // Walks along the switches from left to right, adding each width and a gap of 5.
        int x = c.switchX;
        int k = 0;
        for (auto* b : { &editor->getSyncButton(), &editor->getDualButton(), &editor->getDirectionButton(), &editor->getReactButton(),
                         &editor->getHeadModelButton() })
        {
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (x, c.toggleY + c.inset, switchWidths[k], c.buttonHeight)) << c.w;
            x += switchWidths[k++] + 5;
        }
        // Takes off the gap added after the last switch. At 780: 510 + 226 + 25 - 5 = 756, which
        // is 780 - 24.
        EXPECT_EQ (x - 5, c.w - 24) << "the last switch ends at the row's inner edge";

        EXPECT_EQ (editor->getSpeedSyncKnob().getBounds(), juce::Rectangle<int> (26, c.knobY + c.inset, c.knobWidth, c.knobHeight)) << c.w;
        // The two speed knobs share one place, since the sync switch shows one of them at a time.
        EXPECT_EQ (editor->getSpeedFreeKnob().getBounds(), editor->getSpeedSyncKnob().getBounds());
        // The seven knobs stand edge to edge with no gap: at 780 the last one starts at 26 + 6 *
        // 104 = 650.
        EXPECT_EQ (editor->getKnobForSlot (6).getX(), 26 + 6 * c.knobWidth) << c.w;

        // Overlays span the whole editor, so they must be laid out again with every resize, even
        // while hidden.
        for (juce::Component* overlay : { (juce::Component*) &editor->getLfoPopover(), (juce::Component*) &editor->getMidiMapOverlay(),
                                          (juce::Component*) &editor->getPresetBrowser() })
            EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    }

    // The window keeps to its limits when resized through its constrainer.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 550);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1040);
    EXPECT_EQ (constrainer->getMaximumHeight(), 820);
    // A plain setSize does not ask the constrainer; this call does, and both sides come back up to
    // the minimum.
    editor->setBoundsConstrained ({ 0, 0, 400, 300 });
    EXPECT_EQ (editor->getWidth(), 700);
    EXPECT_EQ (editor->getHeight(), 550);
}

// Follows one preset from factory to user and on to a second name; each part needs the preset that
// the part before it left current.
TEST_F (EditorWindow, CommandSSavesOrNames)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto commandShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    // On a factory preset: name entry with the suggested name.
    EXPECT_TRUE (editor->keyPressed (letter ('s', command)));
    ASSERT_TRUE (pill().isNaming());
    EXPECT_EQ (pill().getNameEditor().getText(), "Celestial 360 Orbit M1");
    // Return is given to the text field, which reports it through a queued message, so the save
    // has happened only after the pump.
    pill().getNameEditor().keyPressed (key (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ (processor->presets.getCurrentPresetKey(), "user:Celestial 360 Orbit M1");
    EXPECT_TRUE (pill().isFlashShowing());

    // On a user preset: saved in place.
    processor->setParameterPlain (ParamIDs::radius, 0.3f, true);
    // Makes sure there is something to save; otherwise the cleared flag further down would prove
    // nothing.
    ASSERT_TRUE (processor->presets.presetModified.load());
    EXPECT_TRUE (editor->keyPressed (letter ('S', command)));
    EXPECT_FALSE (pill().isNaming());
    EXPECT_FALSE (processor->presets.presetModified.load());
    // Still one preset: the save replaced the file instead of adding another.
    EXPECT_EQ (processor->presets.listUserPresets().size(), 1u);

    // With Shift: always a new name.
    EXPECT_TRUE (editor->keyPressed (letter ('S', commandShift)));
    EXPECT_TRUE (pill().isNaming());
    // The number at the end of the name is raised, M1 to M2, and not added a second time.
    EXPECT_EQ (pill().getNameEditor().getText(), "Celestial 360 Orbit M2");

    // While naming, Up/Down do not step presets.
    const auto before = processor->presets.getCurrentPresetKey();
    // False means that the editor did not use the key. The preset key is compared as well, in case
    // it stepped anyway.
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (processor->presets.getCurrentPresetKey(), before);

    // A plain "s" is not a shortcut.
    pill().getNameEditor().keyPressed (key (juce::KeyPress::escapeKey));
    // Naming has to be closed before the next check, so that the refused "s" is not put down to an
    // open name entry.
    pumpMessages();
    EXPECT_FALSE (editor->keyPressed (letter ('s')));
}

// Each Escape takes back one layer, and the result of keyPressed tells whether there was one.
TEST_F (EditorWindow, EscapeClosesThePopoverThenMapModeThenFallsThrough)
{
    auto& knob = editor->getKnobForSlot (1);
    knob.onLfoRequested (knob);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->getLfoPopover().isVisible());

    editor->setMidiMapMode (true);
    // With a target armed, the same single Escape has to end the learning too, not just hide the
    // overlay.
    processor->midiTable.armLearn ((int) MidiTargetKind::Mix, 0);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor->midiTable.mapModeActive.load());
    EXPECT_FALSE (processor->midiTable.learnArmed.load());
    // A default MidiTarget stands for no target, so this checks that the highlighted one is gone.
    EXPECT_EQ (processor->midiTable.getShownTarget(), MidiTarget {});
    EXPECT_FALSE (editor->getMidiMapOverlay().isVisible());
    EXPECT_FALSE (editor->getMidiButton().getToggleState());

    // Nothing is left to close, so the key is reported as unused and can go on to whoever handles
    // it next.
    EXPECT_FALSE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
}

TEST_F (EditorWindow, UpDownStepTheBrowsersListWithWrapAround)
{
    processor->presets.loadFactoryPreset (0, true);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::upKey)));
    // One step up from the first preset lands on the last, 39, and the step down returns from
    // there to 0.
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 39);
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 0);
    EXPECT_FALSE (editor->getPresetBrowser().isVisible());
    EXPECT_EQ (editor->getRadar().getTrailSize(), 0);

    // The list is the browser's: with "Rotary & FX" chosen there, stepping stays inside it.
    processor->presets.loadFactoryPreset (32, true);
    editor->openBrowser();
    // Picks the category in the sidebar. The choice must outlast closing the browser, because the
    // stepping below happens with it closed.
    click (editor->getPresetBrowser(), editor->getPresetBrowser().getSidebarItemBounds (7).getCentre().toFloat());
    editor->getPresetBrowser().closeBrowser();
    for (int i = 0; i < 8; ++i)
        editor->keyPressed (key (juce::KeyPress::downKey));
    // Eight steps come full circle inside the category. In the full list they would pass 39 and
    // end on 0, as the wrap above shows.
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 32);
    EXPECT_EQ (processor->presets.getFactoryBank()[(size_t) processor->presets.getIdentity().presetIndex].category, "Rotary & FX");
}

// The count is text on the button, refreshed by the tick or by the editor's own action, and hidden
// while map mode is on.
TEST_F (EditorWindow, MidiButtonCountsMappings)
{
    editor->timerCallback();
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI");

    learnController (MidiTargetKind::Radius, 1);
    learnController (MidiTargetKind::Mix, 2);
    // A trigger target counts as a mapping just like the two value targets before it.
    learnController (MidiTargetKind::NextPreset, 3);
    editor->timerCallback();
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI 3");

    editor->setMidiMapMode (true);
    editor->timerCallback();
    // The mappings are still there; the count returns as soon as map mode ends.
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI");
    EXPECT_TRUE (editor->getMidiButton().getToggleState());
    editor->setMidiMapMode (false);
    editor->timerCallback();
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI 3");

    // The info menu offers clearing them, with the count.
    auto texts = itemTexts (editor->createInfoMenu());
    EXPECT_TRUE (contains (texts, "Clear All MIDI Mappings (3)"));
    // Runs the item's action without opening a menu. No tick follows, so the handler itself has to
    // bring the button up to date.
    editor->handleInfoMenuResult (TaviAudioProcessorEditor::clearMappingsItem);
    EXPECT_EQ (editor->getMidiButton().getButtonText(), "MIDI");
    EXPECT_FALSE (contains (itemTexts (editor->createInfoMenu()), "Clear All MIDI Mappings"));
}

// Slot 0 has two knobs, one for synced and one for free speed, and both must show the same lock
// whichever is in view.
TEST_F (EditorWindow, SyncSwapsTheSpeedKnobAndLocksShowOnBoth)
{
    EXPECT_TRUE (editor->getSpeedSyncKnob().isVisible());
    EXPECT_FALSE (editor->getSpeedFreeKnob().isVisible());

    // The click changes the parameter, the button's text and the visible knob at once; no tick
    // comes between.
    press (editor->getSyncButton());
    EXPECT_LT (plain (*processor, ParamIDs::sync), 0.5f);
    EXPECT_EQ (editor->getSyncButton().getButtonText(), "FREE");
    EXPECT_FALSE (editor->getSpeedSyncKnob().isVisible());
    EXPECT_TRUE (editor->getSpeedFreeKnob().isVisible());

    // The lock is set on the knob in view, but the processor keeps one lock per slot, so the
    // hidden synced knob must take it over.
    editor->getSpeedFreeKnob().onLockToggled (true);
    EXPECT_TRUE (processor->knobLocks[0]);
    EXPECT_TRUE (editor->getSpeedSyncKnob().isLocked());
    EXPECT_TRUE (editor->getSpeedFreeKnob().isLocked());

    press (editor->getSyncButton());
    EXPECT_TRUE (editor->getSpeedSyncKnob().isVisible());
    EXPECT_EQ (editor->getSyncButton().getButtonText(), "SYNC");

    // A lock toggled on another knob stays on that knob.
    editor->getKnobForSlot (3).onLockToggled (true);
    EXPECT_TRUE (processor->knobLocks[3]);
    // The tick reads the locks back from the processor, so a wrong slot would show here on the
    // neighbouring knob.
    editor->timerCallback();
    EXPECT_TRUE (editor->getKnobForSlot (3).isLocked());
    EXPECT_FALSE (editor->getKnobForSlot (2).isLocked());
}

TEST_F (EditorWindow, SwitchesModesAndBypass)
{
    // Holds a reference to the button and the text for either state. REACT reads the same both
    // ways, so there only the toggle state tells them apart.
    struct Case { juce::TextButton& button; const char* id; const char* onText; const char* offText; };
    const Case cases[] {
        { editor->getDualButton(), ParamIDs::dualMode, "DUAL", "SINGLE" },
        { editor->getDirectionButton(), ParamIDs::reverseDir, "CCW", "CW" },
        { editor->getReactButton(), ParamIDs::reactOn, "REACT", "REACT" },
    };
    for (const auto& c : cases)
    {
        // Takes the starting state from the parameter, so the check holds whatever the default is.
        const auto before = plain (*processor, c.id) > 0.5f;
        press (c.button);
        EXPECT_NE (plain (*processor, c.id) > 0.5f, before) << c.id;
        EXPECT_EQ (c.button.getToggleState(), ! before) << c.id;
        EXPECT_EQ (c.button.getButtonText(), before ? c.offText : c.onText) << c.id;
    }

    press (editor->getModeButton (4));
    EXPECT_EQ (plain (*processor, ParamIDs::mode), 4.0f);
    EXPECT_TRUE (editor->getModeButton (4).getToggleState());
    // Mode buttons exclude each other: lighting the fifth must put out the first.
    EXPECT_FALSE (editor->getModeButton (0).getToggleState());

    press (editor->getActiveButton());
    EXPECT_GT (plain (*processor, ParamIDs::bypass), 0.5f);
    EXPECT_EQ (editor->getActiveButton().getButtonText(), "BYPASS");
    // This button is lit when the effect is active, the reverse of the bypass parameter behind it.
    EXPECT_FALSE (editor->getActiveButton().getToggleState());
    press (editor->getActiveButton());
    EXPECT_EQ (editor->getActiveButton().getButtonText(), "ACTIVE");

    // Calls what the radar calls after a drag; the values are stored unchanged as the manual
    // position.
    editor->getRadar().onPositionChanged (0.5f, -0.25f);
    EXPECT_NEAR (plain (*processor, ParamIDs::manualX), 0.5f, 1e-4f);
    EXPECT_NEAR (plain (*processor, ParamIDs::manualY), -0.25f, 1e-4f);
    editor->getRadar().onDoubleClick();
    EXPECT_NEAR (plain (*processor, ParamIDs::manualX), 0.0f, 1e-4f);
    // A double-click puts the source back in front: x = 0, y = 0.65.
    EXPECT_NEAR (plain (*processor, ParamIDs::manualY), 0.65f, 1e-4f);
}

TEST_F (EditorWindow, HeartOnAModifiedPresetSavesANewFavourite)
{
    // Not modified: the heart toggles the favourite.
    pill().onFavouriteClicked();
    // Favourites are held by preset key, with "factory:" or "user:" before the name, so a factory
    // preset and a user preset of one name stay apart.
    EXPECT_EQ (processor->presets.getFavourites().count ("factory:Celestial 360 Orbit"), 1u);
    pill().onFavouriteClicked();
    EXPECT_EQ (processor->presets.getFavourites().count ("factory:Celestial 360 Orbit"), 0u);

    // One changed parameter is enough to make the preset modified, which turns the heart from a
    // toggle into a save.
    processor->setParameterPlain (ParamIDs::depth, 0.2f, true);
    editor->timerCallback();
    pill().onFavouriteClicked();
    EXPECT_EQ (processor->presets.getCurrentPresetKey(), "user:Celestial 360 Orbit M1");
    // The favourite belongs to the new user preset; the factory one it came from must stay
    // unmarked.
    EXPECT_EQ (processor->presets.getFavourites().count ("user:Celestial 360 Orbit M1"), 1u);
    EXPECT_EQ (processor->presets.getFavourites().count ("factory:Celestial 360 Orbit"), 0u);
    EXPECT_TRUE (pill().isFlashShowing());
    EXPECT_EQ (pill().getPresetName(), "Celestial 360 Orbit M1");
}

TEST_F (EditorWindow, InfoMenu)
{
    processor->presets.loadFactoryPreset (3, true); // no LFOs
    auto texts = itemTexts (editor->createInfoMenu());
    const std::vector<juce::String> expected { "Open Preset Browser...", "Save Current as User Preset...",
                                               "Reset to Default (Celestial 360 Orbit)", "Mutate Space",
                                               juce::String::fromUTF8 ("Load HRTF (SOFA)\xe2\x80\xa6"),
                                               "MORE FROM TOBREL AUDIO", "Explore Tobrel Full-Pass Bundle ($99)..." };
    // One item more than the list: the last is checked below by a part of its text. A wrong count
    // ends the test here, before texts is read out of range.
    ASSERT_EQ (texts.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (texts[i], expected[i]);
    EXPECT_TRUE (texts.back().contains ("tobrel.audio"));

    processor->presets.loadFactoryPreset (2, true); // three LFOs
    texts = itemTexts (editor->createInfoMenu());
    EXPECT_TRUE (contains (texts, "Clear All Knob LFOs (3)"));
    editor->handleInfoMenuResult (TaviAudioProcessorEditor::clearLfosItem);
    EXPECT_TRUE (processor->presets.presetModified.load());
    for (int s = 0; s < numKnobSlots; ++s)
        EXPECT_FALSE (processor->lfoBank.getSlot (s).enabled);
    // The knob follows without a tick, so the menu handler refreshes the knobs itself.
    EXPECT_FALSE (editor->getKnobForSlot (1).isLfoActive());
    EXPECT_FALSE (contains (itemTexts (editor->createInfoMenu()), "Clear All Knob LFOs"));

    editor->handleInfoMenuResult (TaviAudioProcessorEditor::resetItem);
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 0);
    EXPECT_FALSE (processor->presets.presetModified.load());

    // The version is compared with its earlier value because the steps above may have raised it
    // already.
    const auto version = processor->stateVersion.load();
    editor->handleInfoMenuResult (TaviAudioProcessorEditor::mutateItem);
    EXPECT_GT (processor->stateVersion.load(), version);
    EXPECT_TRUE (processor->presets.presetModified.load());

    editor->handleInfoMenuResult (TaviAudioProcessorEditor::saveAsItem);
    EXPECT_TRUE (pill().isNaming());
    // Drops the name entry before the browser is opened, so the next step starts from a plain
    // editor.
    pill().getNameEditor().keyPressed (key (juce::KeyPress::escapeKey));
    pumpMessages();

    editor->handleInfoMenuResult (TaviAudioProcessorEditor::openBrowserItem);
    EXPECT_TRUE (editor->getPresetBrowser().isVisible());
    // A popup menu returns 0 when it is dismissed without a choice. That must change nothing, so
    // the open browser stays open.
    editor->handleInfoMenuResult (0);
    EXPECT_TRUE (editor->getPresetBrowser().isVisible());
}

TEST_F (EditorWindow, RefreshesFromTheProcessorOnEveryTick)
{
    // A MIDI trigger dispatched by the processor shows on the next tick.
    learnController (MidiTargetKind::NextPreset, 20);
    // Map mode is on here to show that an existing mapping goes on working while no target is
    // armed.
    editor->setMidiMapMode (true);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    processBlocks (1, midi);
    // The audio block only notes the trigger; the preset is loaded in the housekeeping call, and
    // the tick then shows it. Without this call the preset would still be 0.
    processor->runHousekeeping();
    editor->timerCallback();
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 1);
    EXPECT_EQ (pill().getPresetName(), processor->presets.getFactoryBank()[1].name);

    // Both parameters are set behind the editor's back, and one tick has to bring the buttons into
    // line.
    processor->setParameterPlain (ParamIDs::mode, 3.0f, false);
    processor->setParameterPlain (ParamIDs::bypass, 1.0f, false);
    editor->timerCallback();
    EXPECT_TRUE (editor->getModeButton (3).getToggleState());
    EXPECT_EQ (editor->getActiveButton().getButtonText(), "BYPASS");
}

TEST_F (EditorWindow, DestructionEndsMidiMapMode)
{
    editor->setMidiMapMode (true);
    processor->midiTable.armLearn ((int) MidiTargetKind::Radius, 0);
    // Destroys the editor while learning is armed. The processor lives on, so whatever the editor
    // switched on in the table has to be undone by its destructor.
    editor.reset();
    EXPECT_FALSE (processor->midiTable.mapModeActive.load());
    EXPECT_FALSE (processor->midiTable.learnArmed.load());
    EXPECT_EQ (processor->midiTable.getLearnTarget(), MidiTarget {});
    EXPECT_EQ (processor->midiTable.getShownTarget(), MidiTarget {});

    // A controller now is not learned.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 9, 50), 0);
    processBlocks (1, midi);
    // Looks through the whole table, since a wrongly learned controller could sit in any entry.
    for (const auto& e : processor->midiTable.getEntriesCopy())
        EXPECT_FALSE (e.active);
}

// Uses a processor of its own instead of the fixture, because the editor has to be created and
// destroyed many times on one processor.
TEST (EditorWindowLifecycle, OpensAndClosesFiftyTimesWithoutGrowing)
{
    ScopedTempHome home;
    TaviAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // One full life of an editor: create, show something, run audio with ticks, destroy, and run
    // audio once more without it.
    const auto cycle = [&] (int i)
    {
        // The caller owns the editor, while the processor only remembers it as the active one
        // until it is destroyed.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* tavi = dynamic_cast<TaviAudioProcessorEditor*> (editor.get());
        ASSERT_NE (tavi, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        // Takes turns by i: 0 opens the browser, 1 turns map mode on, 2 leaves the editor plain.
        // Both extras are left open for the destructor to deal with.
        if (i % 3 == 0)
            tavi->openBrowser();
        else if (i % 3 == 1)
            tavi->setMidiMapMode (true);
        for (int b = 0; b < 3; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            tavi->timerCallback();
        }
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_FALSE (processor.midiTable.mapModeActive.load());
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Delivers messages that the closed editor may have left behind, so they neither reach
        // into the next cycle nor count as growth.
        pumpMessages();
    };

    // Three rounds pass through each of the three variants once, so memory kept from first use is
    // already in the first reading.
    for (int i = 0; i < 3; ++i)
        cycle (i);
    // Counts the bytes in use on the heap, not what the process holds from the system, so freed
    // blocks do not look like growth.
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < 50; ++i)
        cycle (i);
    const auto after = mallinfo2().uordblks;
    // Casts before subtracting, since the unsigned difference would turn into a huge number if the
    // heap had shrunk. The limit allows 262144 / 50, about 5243 bytes, for each cycle.
    EXPECT_LT ((long long) after - (long long) before, 256 * 1024) << "heap grew by " << (after - before) << " bytes";
    processor.releaseResources();
}

TEST_F (EditorWindow, RadarMousePlacesTheManualPosition)
{
    auto& radar = editor->getRadar();
    // The points below are in the radar's coordinates and fit this size alone: 376 is half of 752.
    // Another layout stops the test here.
    ASSERT_EQ (radar.getBounds(), juce::Rectangle<int> (14, 64, 752, 340));

    // A press far to the right of the field is held at the edge, so x becomes 1 and not a larger
    // value, while y stays at the centre.
    radar.mouseDown (mouseAt (radar, { 376 + 5000, 172 }));
    radar.mouseUp (mouseAt (radar, { 376 + 5000, 172 }));
    EXPECT_NEAR (plain (*processor, ParamIDs::manualX), 1.0f, 1e-3f);
    EXPECT_NEAR (plain (*processor, ParamIDs::manualY), 0.0f, 1e-3f);

    processBlocks (2);
    editor->timerCallback();
    // There must be a trail first, or the empty one after the double-click would prove nothing.
    ASSERT_GT (radar.getTrailSize(), 0);
    // The last argument is the click count: two makes this mouse press a double-click.
    radar.mouseDown (mouseAt (radar, { 100, 100 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (plain (*processor, ParamIDs::manualX), 0.0f, 1e-3f);
    EXPECT_NEAR (plain (*processor, ParamIDs::manualY), 0.65f, 1e-3f);
    EXPECT_EQ (radar.getTrailSize(), 0);
}

// A host's program change sets the parameters silently: every knob follows within one tick,
// and the trail starts afresh.
TEST_F (EditorWindow, HostProgramChangeRefreshesEveryKnobWithinOneTick)
{
    for (const int program : { 24, 7, 33, 0 })
    {
        SCOPED_TRACE (processor->getProgramName (program));
        // Runs audio and a tick under the old program, so there is something on the radar for the
        // change to clear.
        processBlocks (2);
        editor->timerCallback();
        processor->setCurrentProgram (program);
        // This is the one tick allowed: name, trail and all seven knobs are checked right after
        // it.
        editor->timerCallback();

        EXPECT_EQ (editor->getPresetPill().getPresetName(), processor->getProgramName (program));
        EXPECT_EQ (editor->getRadar().getTrailSize(), 0);
        for (int slot = 0; slot < 7; ++slot)
        {
            auto& knob = editor->getKnobForSlot (slot);
            // Slot 0 follows the sync switch of the program just loaded: rate when synced, Hz when
            // free. The other slots take their parameter from the array by number, so its empty
            // first entry is never read.
            const auto id = slot == 0 ? (plain (*processor, ParamIDs::sync) > 0.5f ? ParamIDs::syncRate : ParamIDs::freeHz)
                                      : std::array { "", ParamIDs::radius, ParamIDs::depth, ParamIDs::doppler, ParamIDs::air,
                                                     ParamIDs::monoBassHz, ParamIDs::mix }[(size_t) slot];
            EXPECT_NEAR (knob.getSlider().getValue(), plain (*processor, id), 1e-4) << knob.getLabel();
        }
    }
}

// Mode and dual changes from outside the editor (automation, MIDI) and a restored state break the trail too.
TEST_F (EditorWindow, OutsideJumpsClearTheTrail)
{
    // Builds up a trail, applies the change and returns the trail's length after one tick: 0 if
    // the change broke it. The check in the middle makes sure that a 0 comes from the change.
    const auto trailAfter = [this] (const std::function<void()>& change)
    {
        processBlocks (4);
        editor->timerCallback();
        EXPECT_GT (editor->getRadar().getTrailSize(), 0);
        change();
        editor->timerCallback();
        return editor->getRadar().getTrailSize();
    };

    EXPECT_EQ (trailAfter ([this] { processor->setParameterPlain (ParamIDs::mode, 1.0f, true); }), 0);
    EXPECT_EQ (trailAfter ([this] { processor->setParameterPlain (ParamIDs::dualMode, 1.0f, true); }), 0);
    juce::MemoryBlock state;
    // Saved after the two changes above, so the restore brings back the values already in force.
    // The trail has to break because of the restore, not because a mode changed.
    processor->getStateInformation (state);
    EXPECT_EQ (trailAfter ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); }), 0);
    // The counterpart: turning a knob moves the source smoothly, so the trail must survive it.
    EXPECT_GT (trailAfter ([this] { processor->setParameterPlain (ParamIDs::radius, 0.4f, true); }), 0) << "a knob is no jump";
}

// The info menu's HRTF items: a refused file keeps the set and says why under the radar's
// caption; a good one plays in the binaural model, named by the switch's tooltip; the built-in
// set comes back from the menu.
TEST_F (EditorWindow, LoadsAUserHrtfAndSaysWhyAFileIsRefused)
{
    const auto folder = Testing::makeTemporaryFolder ("tavi-editor-hrtf");
    ASSERT_TRUE (folder.isDirectory());
    const auto broken = folder.getChildFile ("broken.sofa");
    // The name ends in .sofa but the content is plain text, so the refusal has to come from
    // reading the file.
    ASSERT_TRUE (broken.replaceWithText ("not a SOFA file"));

    EXPECT_FALSE (editor->loadHrtfFile (broken));
    EXPECT_TRUE (editor->getRadar().getNotice().contains ("HRTF not loaded (broken.sofa)")) << editor->getRadar().getNotice();
    EXPECT_EQ (processor->hrtf.getUserPath(), "");
    // A refused file must not switch the head model either, so it stays classic.
    EXPECT_EQ (processor->makeEngineSettings().headModel, (int) HeadModel::classic);
    EXPECT_FALSE (contains (itemTexts (editor->createInfoMenu()), "Use the Built-in HRTF (KEMAR)"));

    const auto own = folder.getChildFile ("own.sofa");
    // A copy under a path of its own lets the test tell the user's file from the built-in set,
    // even though the data is valid HRTF data already at hand.
    ASSERT_TRUE (juce::File (TAVI_KEMAR_SOFA).copyFileTo (own));
    EXPECT_TRUE (editor->loadHrtfFile (own));
    editor->timerCallback();
    // A successful load also takes away the message left by the refused file.
    EXPECT_EQ (editor->getRadar().getNotice(), "");
    EXPECT_EQ (processor->hrtf.getUserPath(), own.getFullPathName());
    // Loading switched the model by itself; the head model button has not been pressed yet.
    EXPECT_EQ (processor->makeEngineSettings().headModel, (int) HeadModel::binaural);
    EXPECT_EQ (editor->getHeadModelButton().getButtonText(), "BINAURAL");
    EXPECT_TRUE (editor->getRadar().getCaption().startsWith ("BINAURAL"));
    EXPECT_TRUE (editor->tooltipFor (editor->getHeadModelButton()).startsWith ("Head Model")) << editor->tooltipFor (editor->getHeadModelButton());
    EXPECT_TRUE (contains (itemTexts (editor->createInfoMenu()), "Use the Built-in HRTF (KEMAR)"));

    editor->handleInfoMenuResult (TaviAudioProcessorEditor::builtInHrtfItem);
    // An empty path means that the built-in set is in use.
    EXPECT_EQ (processor->hrtf.getUserPath(), "");
    // triggerClick only posts the click, so the parameter changes during the pump. One click leads
    // from binaural to classic, which shows that the menu item had left the model alone.
    editor->getHeadModelButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (processor->makeEngineSettings().headModel, (int) HeadModel::classic);
    editor->timerCallback();
    EXPECT_TRUE (editor->getRadar().getCaption().startsWith ("CLASSIC"));
    folder.deleteRecursively();
}
