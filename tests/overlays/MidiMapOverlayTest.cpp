/*
 * Runs MIDI map mode inside a real editor: a click on the overlay arms a target, a processed block
 * carrying a MIDI message binds it, and the tests then read back the mapping table, the menus or
 * the drawn pixels. Click positions come from the editor's own target list, so they follow its
 * layout. Overlay, editor and audio processing share one table, which is why learning needs both
 * the click and the block. Wrapping the overlay's onChanged shows when it reports a change.
 */
#include "editor/ThemeFonts.h"
#include "overlays/MidiBindingText.h"
#include "overlays/OverlayTestSupport.h"

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // Flattens a menu into pairs of id and text so that a whole menu can be compared at once.
    // Headers get -1 and separators 0, an id that a selectable popup item cannot have.
    std::vector<std::pair<int, juce::String>> menuItems (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                items.emplace_back (-1, item.text);
            else if (item.isSeparator)
                items.emplace_back (0, "---");
            else
                items.emplace_back (item.itemID, item.text);
        }
        return items;
    }

    // The pointer refers into the menu, so the menu must outlive it; with a temporary menu it may
    // be used only within the same expression. The result is null when no item has the id.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return &it.getItem();
        return nullptr;
    }
} // namespace

class MidiMapOverlay : public EditorFixture
{
protected:
    TaviMidiMapOverlay& overlay() { return editor->getMidiMapOverlay(); }
    MidiMappingTable& table() { return processor->midiTable; }

    // Looks the target up afresh on each call, because the areas change with the layout. A missing
    // target records a failure but does not stop the test, which goes on with an empty item.
    TargetItem target (MidiTargetKind kind, int sub = 0)
    {
        for (const auto& t : editor->buildTargetList())
            if (t.kind == (int) kind && t.sub == sub)
                return t;
        ADD_FAILURE() << "no target of kind " << (int) kind;
        return {};
    }

    void clickTarget (MidiTargetKind kind, int sub = 0) { click (overlay(), target (kind, sub).area.getCentre()); }

    // Learns a controller (or note) for the target through the audio thread's path.
    void learn (MidiTargetKind kind, const juce::MidiMessage& message, int sub = 0)
    {
        // Arming comes first, so that the block below finds a target waiting for its message.
        table().armLearn ((int) kind, sub);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        processBlocks (1, midi);
    }

    // Counts on top of the handler already installed, which still runs. Tests call this after
    // their set-up, so that only the steps under test are counted.
    void countChanges()
    {
        auto previous = overlay().onChanged;
        // The old handler is captured by value because the local variable is gone by the time the
        // overlay calls this.
        overlay().onChanged = [this, previous]
        {
            ++changes;
            if (previous)
                previous();
        };
    }

    int changes = 0;
};

TEST_F (MidiMapOverlay, TargetListFollowsTheControls)
{
    const auto targets = editor->buildTargetList();
    // An assertion that stops the test, because the loop below uses the list's size to index the
    // 23 labels.
    ASSERT_EQ (targets.size(), 23u);
    const char* labels[] { "Previous Preset", "Next Preset", "Mutate", "Bypass / Active", "Radar Position X",
                           "Radar Position Y", "Mode: ORBIT", "Mode: FIGURE-8", "Mode: PENDULUM", "Mode: DRIFT",
                           "Mode: STEP", "Mode: MANUAL", "Sync / Free", "Single / Dual", "Direction CW / CCW",
                           "Audio React", "Speed", "Radius", "3D Depth", "Doppler", "Distance Air", "Mono Bass", "Mix" };
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ (targets[i].label, labels[i]);

    EXPECT_TRUE (targets[0].compact && targets[2].compact && ! targets[3].compact);
    EXPECT_EQ (targets[4].area, juce::Rectangle<float> (28, 370, 88, 24));
    EXPECT_EQ (targets[5].area, juce::Rectangle<float> (664, 370, 88, 24));
    EXPECT_EQ (targets[4].cornerRadius, 6.0f);
    // Entry 7 is the second mode, so mode targets share one kind and are told apart by the mode
    // index in sub.
    EXPECT_EQ (targets[7].sub, 1);
    EXPECT_EQ (targets[16].area, editor->getSpeedSyncKnob().getBounds().toFloat());

    // The free-rate knob is the Speed target only while the sync-rate knob is hidden.
    processor->setParameterPlain (ParamIDs::sync, 0.0f, true);
    editor->timerCallback();
    ASSERT_TRUE (editor->getSpeedFreeKnob().isVisible());
    EXPECT_EQ (target (MidiTargetKind::Rate).area, editor->getSpeedFreeKnob().getBounds().toFloat());
    // The free-rate knob takes the place of the sync-rate knob in the list, so the number of
    // targets does not change.
    EXPECT_EQ (editor->buildTargetList().size(), 23u);
}

// Follows the change count through the clicks: arming Radius makes it 1, arming Mode 2, disarming
// Mode 3 and arming Mix 4, while the click on empty space leaves it at 4.
TEST_F (MidiMapOverlay, ArmingDisarmingAndEmptySpace)
{
    editor->setMidiMapMode (true);
    countChanges();

    clickTarget (MidiTargetKind::Radius);
    EXPECT_TRUE (table().learnArmed.load());
    EXPECT_EQ (table().getLearnTarget(), (MidiTarget { (int) MidiTargetKind::Radius, 0 }));
    EXPECT_EQ (changes, 1);

    clickTarget (MidiTargetKind::Mode, 3);
    EXPECT_EQ (table().getLearnTarget(), (MidiTarget { (int) MidiTargetKind::Mode, 3 }));

    // The armed target clicked again disarms, keeping the frame on it.
    clickTarget (MidiTargetKind::Mode, 3);
    EXPECT_FALSE (table().learnArmed.load());
    EXPECT_EQ (table().getLearnTarget(), MidiTarget {});
    // The learn target is already empty here, but the shown target remembers the last one
    // selected. The two have to be kept apart, or the frame would vanish as soon as learning is
    // cancelled.
    EXPECT_EQ (table().getShownTarget(), (MidiTarget { (int) MidiTargetKind::Mode, 3 }));
    EXPECT_EQ (changes, 3);

    // Empty space disarms without telling the editor.
    clickTarget (MidiTargetKind::Mix);
    click (overlay(), { 400.0f, 200.0f });
    EXPECT_FALSE (table().learnArmed.load());
    EXPECT_EQ (table().getShownTarget(), (MidiTarget { (int) MidiTargetKind::Mix, 0 }));
    EXPECT_EQ (changes, 4);

    // A learn on the audio thread binds the armed target; Delete removes that binding.
    clickTarget (MidiTargetKind::Depth);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 90), 0);
    // Learning completes while the block is processed, and it also disarms the table.
    processBlocks (1, midi);
    EXPECT_FALSE (table().learnArmed.load());
    ASSERT_TRUE (TaviMidiMapOverlay::entryFor (table().getEntriesCopy(), (int) MidiTargetKind::Depth, 0).has_value());
    // Nothing is armed any more at this point, so Delete has to go by the target that is still
    // selected.
    EXPECT_TRUE (overlay().keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (TaviMidiMapOverlay::entryFor (table().getEntriesCopy(), (int) MidiTargetKind::Depth, 0).has_value());
}

TEST_F (MidiMapOverlay, DeleteWithNothingSelectedAndEscape)
{
    editor->setMidiMapMode (true);
    learn (MidiTargetKind::Radius, juce::MidiMessage::controllerEvent (1, 74, 10));
    // Leaves a binding in the table with no target selected, so that Delete has something it must
    // not remove.
    table().cancelLearn();
    editor->setMidiMapMode (true);
    countChanges();

    // The overlay consumes both keys even though there is nothing to delete; a plain letter, in
    // contrast, is passed on.
    for (auto code : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
        EXPECT_TRUE (overlay().keyPressed (key (code)));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (table().getEntriesCopy()[0].active, true);
    EXPECT_FALSE (overlay().keyPressed (letter ('a')));

    clickTarget (MidiTargetKind::Mutate);
    // A target is armed when Escape arrives, so leaving map mode has to cancel the learning and
    // clear the selection as well.
    EXPECT_TRUE (overlay().keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (table().mapModeActive.load());
    EXPECT_FALSE (table().learnArmed.load());
    EXPECT_EQ (table().getShownTarget(), MidiTarget {});
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_FALSE (editor->getMidiButton().getToggleState());
}

TEST_F (MidiMapOverlay, TheMidiButtonPassesThrough)
{
    editor->setMidiMapMode (true);
    const auto midiCentre = editor->getMidiButton().getBounds().getCentre();
    // A failed hit test lets the mouse reach the component underneath, so the button that ends map
    // mode stays clickable although the overlay covers the editor.
    EXPECT_FALSE (overlay().hitTest (midiCentre.x, midiCentre.y));
    EXPECT_TRUE (overlay().hitTest (300, 300));
    EXPECT_EQ (editor->getComponentAt (midiCentre), &editor->getMidiButton());
    EXPECT_EQ (editor->getComponentAt (juce::Point<int> (300, 300)), &overlay());

    press (editor->getMidiButton());
    EXPECT_FALSE (table().mapModeActive.load());
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_FALSE (overlay().hitTest (300, 300));
    press (editor->getMidiButton());
    EXPECT_TRUE (table().mapModeActive.load());
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_TRUE (overlay().hasKeyboardFocus (false));

    // With map mode off (but the overlay shown) clicks reach the editor.
    table().mapModeActive = false;
    // The flag was cleared directly and not through setMidiMapMode, so the overlay is still
    // visible and its hit test has to consult the flag itself.
    EXPECT_FALSE (overlay().hitTest (300, 300));
}

TEST_F (MidiMapOverlay, ContextMenuItemsAndResults)
{
    editor->setMidiMapMode (true);
    const auto radius = target (MidiTargetKind::Radius);
    const auto mode = target (MidiTargetKind::Mode, 2);

    using Items = std::vector<std::pair<int, juce::String>>;
    // While nothing at all is bound, the menu offers neither removal nor clearing.
    EXPECT_EQ (menuItems (TaviMidiMapOverlay::buildContextMenu (radius, table().getEntriesCopy())),
               (Items { { -1, "MIDI Map: Radius" }, { 1, "Learn MIDI Control..." } }));

    learn (MidiTargetKind::Radius, juce::MidiMessage::controllerEvent (1, 74, 10));
    // The note arrives on channel 2, yet the menu below describes it as any channel, because
    // learning does not store the channel.
    learn (MidiTargetKind::Mode, juce::MidiMessage::noteOn (2, 60, 0.5f), 2);

    const auto radiusMenu = TaviMidiMapOverlay::buildContextMenu (radius, table().getEntriesCopy());
    EXPECT_EQ (menuItems (radiusMenu), (Items { { -1, "MIDI Map: Radius" }, { 99, "Assigned: Any Ch CC 74" },
                                                 { 1, "Re-Learn MIDI Control..." }, { 2, "Invert MIDI Range" }, { 0, "---" },
                                                 { 3, "Remove MIDI Mapping" }, { 0, "---" }, { 4, "Clear All MIDI Mappings" } }));
    // The assignment row is there for information only: it is ticked but cannot be chosen, unlike
    // items 1 to 4, which act.
    EXPECT_FALSE (findItem (radiusMenu, 99)->isEnabled);
    EXPECT_TRUE (findItem (radiusMenu, 99)->isTicked);
    EXPECT_FALSE (findItem (radiusMenu, 2)->isTicked);

    // Invert is offered only for value targets.
    EXPECT_EQ (menuItems (TaviMidiMapOverlay::buildContextMenu (mode, table().getEntriesCopy())),
               (Items { { -1, "MIDI Map: Mode: PENDULUM" }, { 99, "Assigned: Any Ch Note C3 (60)" },
                        { 1, "Re-Learn MIDI Control..." }, { 0, "---" }, { 3, "Remove MIDI Mapping" }, { 0, "---" },
                        { 4, "Clear All MIDI Mappings" } }));

    // An unmapped target still offers clearing everything once anything is bound.
    EXPECT_EQ (menuItems (TaviMidiMapOverlay::buildContextMenu (target (MidiTargetKind::Mix), table().getEntriesCopy())),
               (Items { { -1, "MIDI Map: Mix" }, { 1, "Learn MIDI Control..." }, { 0, "---" }, { 4, "Clear All MIDI Mappings" } }));

    countChanges();
    overlay().applyMenuResult (2, radius.kind, radius.sub);
    EXPECT_TRUE (TaviMidiMapOverlay::entryFor (table().getEntriesCopy(), radius.kind, 0)->invert);
    EXPECT_TRUE (findItem (TaviMidiMapOverlay::buildContextMenu (radius, table().getEntriesCopy()), 2)->isTicked);
    // Result 0 is a menu closed without a choice and 99 is the information row; neither may touch
    // the binding.
    overlay().applyMenuResult (0, radius.kind, radius.sub);
    overlay().applyMenuResult (99, radius.kind, radius.sub);
    EXPECT_TRUE (TaviMidiMapOverlay::entryFor (table().getEntriesCopy(), radius.kind, 0).has_value());
    overlay().applyMenuResult (1, mode.kind, mode.sub);
    EXPECT_EQ (table().getLearnTarget(), (MidiTarget { mode.kind, 2 }));
    // Removes the Radius mapping although the Mode target is the one armed, so the result acts on
    // the target passed in and not on the learn target.
    overlay().applyMenuResult (3, radius.kind, radius.sub);
    EXPECT_FALSE (TaviMidiMapOverlay::entryFor (table().getEntriesCopy(), radius.kind, 0).has_value());
    // Clearing affects the whole table, whichever target the menu was opened for.
    overlay().applyMenuResult (4, radius.kind, radius.sub);
    for (const auto& e : table().getEntriesCopy())
        EXPECT_FALSE (e.active);
    // Six results have been applied and six changes are expected, so 0 and 99 count too although
    // they leave the bindings alone.
    EXPECT_EQ (changes, 6);

    // A right click opens the menu asynchronously and changes nothing by itself.
    click (overlay(), radius.area.getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (changes, 6);
    // The menu is closed and its pending messages are handled here, so that nothing of it remains
    // open after the test.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}

TEST_F (MidiMapOverlay, BadgesAndFramesAsDrawn)
{
    editor->setMidiMapMode (true);
    learn (MidiTargetKind::Radius, juce::MidiMessage::noteOn (10, 39, 0.5f));
    auto entries = table().getEntriesCopy();
    EXPECT_EQ (entries[0].channel, 0); // learning listens on any channel
    // The stored channel is 0, so the badge has no channel prefix although the note came in on
    // channel 10.
    EXPECT_EQ (midiTargetBadge (entries[0].kind, false, false, entries[0]), "Eb1");

    // A mapping restored on channel 10 reads C10:Eb1.
    juce::ValueTree tree ("MidiMappings");
    tree.appendChild (juce::ValueTree ("Map", { { "src", 1 }, { "ch", 10 }, { "num", 39 }, { "kind", 11 } }), nullptr);
    tree.appendChild (juce::ValueTree ("Map", { { "src", 1 }, { "ch", 0 }, { "num", 60 }, { "kind", 12 } }), nullptr);
    table().readMappingsTree (tree);
    entries = table().getEntriesCopy();
    EXPECT_EQ (midiTargetBadge (11, false, false, TaviMidiMapOverlay::entryFor (entries, 11, 0)), "C10:Eb1");
    EXPECT_EQ (midiTargetBadge (12, false, false, TaviMidiMapOverlay::entryFor (entries, 12, 0)), "C3");

    // Mapped targets are framed in cyan, unmapped ones in violet.
    editor->timerCallback();
    // At scale 1 a pixel of the image has the same coordinates as a point in the editor, so target
    // areas can be used directly to sample it.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto radiusArea = target (MidiTargetKind::Radius).area.toNearestInt();
    const auto mixArea = target (MidiTargetKind::Mix).area.toNearestInt();
    // Samples one pixel in from the left side at half height, where the frame runs straight and
    // clear of its rounded corners.
    const auto edgeColour = [&image] (juce::Rectangle<int> r) { return image.getPixelAt (r.getX() + 1, r.getCentreY()); };
    const auto radiusEdge = edgeColour (radiusArea), mixEdge = edgeColour (mixArea);
    // Compares colour channels with a margin instead of exact colours: a cyan frame has far more
    // green than red, and a violet one has blue as its strongest channel.
    EXPECT_GT (radiusEdge.getGreen(), radiusEdge.getRed() + 60);
    EXPECT_GT (mixEdge.getBlue(), mixEdge.getGreen() + 15);
    EXPECT_GT (mixEdge.getBlue(), mixEdge.getRed());
}

TEST_F (MidiMapOverlay, SmallTargetsAreClickableButNotDrawn)
{
    // Replaces the editor's list with one target 6 wide and 30 high, which the click at 103, 110
    // falls into.
    overlay().getTargets = [] { return std::vector<TargetItem> { { { 100, 100, 6, 30 }, 11, 0, "Tiny", 6.5f, false } }; };
    editor->setMidiMapMode (true);
    click (overlay(), { 103.0f, 110.0f });
    EXPECT_EQ (table().getLearnTarget(), (MidiTarget { 11, 0 }));

    // The overlay is drawn by itself, without the editor behind it, so a target that is not drawn
    // has the same pixel as distant empty space.
    const auto image = overlay().createComponentSnapshot (overlay().getLocalBounds(), true, 1.0f);
    const auto inside = image.getPixelAt (103, 110), outside = image.getPixelAt (200, 200);
    EXPECT_EQ (inside.getARGB(), outside.getARGB());

    // With no callback set, the click finds no targets and must leave the learn target as it is.
    overlay().getTargets = nullptr;
    click (overlay(), { 103.0f, 110.0f }); // nothing to hit
    EXPECT_EQ (table().getLearnTarget(), (MidiTarget { 11, 0 }));
}

// A one-line hint along the radar's bottom says what to do, and for which target while learning.
TEST_F (MidiMapOverlay, HintLineSaysWhatToDo)
{
    editor->setMidiMapMode (true);
    // This name hides the fixture's overlay() for the rest of the test.
    auto& overlay = editor->getMidiMapOverlay();
    const auto radar = editor->getRadar().getBounds();
    const auto hint = overlay.getHintArea();
    EXPECT_TRUE (radar.contains (hint));
    EXPECT_EQ (hint.getBottom(), radar.getBottom() - 10);
    // The hint takes up space inside the radar, so it is checked against every target to make sure
    // that it covers none of them.
    for (const auto& t : editor->buildTargetList())
        EXPECT_FALSE (t.area.toNearestInt().intersects (hint)) << t.label;

    EXPECT_TRUE (overlay.getHintText().startsWith ("Click a control, then move a MIDI control to bind it"));
    processor->midiTable.armLearn ((int) MidiTargetKind::Depth, 0);
    // The text is worked out from the current learn state, so arming changes it without a click or
    // a timer call.
    EXPECT_TRUE (overlay.getHintText().startsWith ("Move a MIDI control to bind 3D Depth")) << overlay.getHintText();

    editor->setSize (700, 550);
    const auto font = Theme::uiFont (11.0f, true);
    // The learning text is still the one in force here. The hint keeps 24 pixels of its width
    // free, and the text may be squeezed to 80 %: an area 300 wide leaves 276, enough for text up
    // to 345 wide.
    EXPECT_LE (font.getStringWidthFloat (overlay.getHintText()) * 0.8f, (float) overlay.getHintArea().getWidth() - 24.0f)
        << "fits, narrowed at most to 80 %";
    editor->setMidiMapMode (false);
}
