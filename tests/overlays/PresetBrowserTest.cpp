#include "overlays/OverlayTestSupport.h"
#include "overlays/RowListCanvas.h"

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    constexpr float rowY (int row) { return 48.0f * (float) row + 24.0f; }
} // namespace

class PresetBrowser : public EditorFixture
{
protected:
    TaviPresetBrowserOverlay& browser() { return editor->getPresetBrowser(); }
    TaviPresetBrowserOverlay::RowListCanvas& canvas() { return browser().getCanvas(); }

    // Counts the browser's change notifications while keeping the editor's handler.
    void countChanges()
    {
        auto previous = browser().onPresetChanged;
        browser().onPresetChanged = [this, previous]
        {
            ++changes;
            if (previous)
                previous();
        };
    }

    void typeSearch (const juce::String& text)
    {
        browser().getSearchField().setText (text, juce::sendNotification);
        pumpMessages();
    }

    int rowIndexOf (const juce::String& name)
    {
        const auto& rows = browser().getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return (int) i;
        return -1;
    }

    int changes = 0;
};

TEST_F (PresetBrowser, RowClicksOnHeartCrossAndName)
{
    saveUser ("Alpha");
    saveUser ("Beta");
    processor->presets.loadFactoryPreset (0, true);
    editor->openBrowser();
    countChanges();
    ASSERT_EQ (browser().getRows().size(), 42u);
    ASSERT_EQ (browser().getRows()[2].name, "Celestial 360 Orbit");

    click (canvas(), { 20.0f, rowY (2) });
    EXPECT_EQ (processor->presets.getFavourites().count ("factory:Celestial 360 Orbit"), 1u);
    EXPECT_EQ (browser().getRows().size(), 42u);
    EXPECT_EQ (changes, 1);

    click (canvas(), { 120.0f, rowY (3) });
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 1);
    EXPECT_FALSE (processor->presets.getIdentity().isUserPreset);
    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (changes, 2);

    // The cross only deletes on a user row, and asks first; on a factory row the same spot loads it.
    click (canvas(), { (float) canvas().getWidth() - 20.0f, rowY (0) });
    EXPECT_TRUE (PresetManager::getUserPresetFolder().getChildFile ("Alpha.tavipreset").exists());
    EXPECT_EQ (canvas().getArmedDeleteKey(), "user:Alpha");
    click (canvas(), { (float) canvas().getWidth() - 20.0f, rowY (0) });
    EXPECT_FALSE (PresetManager::getUserPresetFolder().getChildFile ("Alpha.tavipreset").exists());
    EXPECT_EQ (browser().getRows()[0].name, "Beta");
    EXPECT_EQ (browser().getRows().size(), 41u);
    EXPECT_EQ (changes, 3);

    click (canvas(), { (float) canvas().getWidth() - 20.0f, rowY (5) });
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 4);
    EXPECT_EQ (browser().getRows().size(), 41u);

    // A double-click on a name loads the row and closes the browser.
    const auto row = 7;
    canvas().mouseDown (mouseAt (canvas(), { 120.0f, rowY (row) }, juce::ModifierKeys::leftButtonModifier, 2));
    canvas().mouseDoubleClick (mouseAt (canvas(), { 120.0f, rowY (row) }, {}, 2));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, browser().getRows()[row].factoryIndex);
    EXPECT_FALSE (browser().isVisible());
}

// Delete asks first. A double-click on the cross only asks (it neither deletes nor loads); the
// confirming press is a single one, and the second press of a double-click on DELETE never
// deletes the row that moved up under it. Any other press, or Escape, keeps the preset.
TEST_F (PresetBrowser, DeleteAsksFirstAndDeletesOnePresetOnly)
{
    saveUser ("One");
    saveUser ("Two");
    processor->presets.loadFactoryPreset (5, true);
    editor->openBrowser();
    const auto onDisk = [this] { return (int) processor->presets.listUserPresets().size(); };

    const juce::Point<float> cross { (float) canvas().getWidth() - 20.0f, rowY (0) };
    canvas().mouseDown (mouseAt (canvas(), cross, juce::ModifierKeys::leftButtonModifier, 1));
    canvas().mouseUp (mouseAt (canvas(), cross, {}, 1));
    canvas().mouseDown (mouseAt (canvas(), cross, juce::ModifierKeys::leftButtonModifier, 2));
    canvas().mouseDoubleClick (mouseAt (canvas(), cross, {}, 2));
    EXPECT_EQ (onDisk(), 2);
    EXPECT_EQ (canvas().getArmedDeleteKey(), "user:One");
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 5);
    EXPECT_TRUE (browser().isVisible());

    EXPECT_TRUE (browser().keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (canvas().getArmedDeleteKey().isEmpty());
    EXPECT_TRUE (browser().isVisible()) << "Escape first keeps the preset, then closes";

    click (canvas(), cross);
    click (canvas(), { 120.0f, rowY (1) }); // elsewhere: keeps it, and loads that row
    EXPECT_TRUE (canvas().getArmedDeleteKey().isEmpty());
    EXPECT_EQ (onDisk(), 2);

    // Armed, the DELETE button confirms anywhere on it; a double-click there deletes one preset.
    click (canvas(), cross);
    const auto button = canvas().getDeleteButtonBounds (0).getCentre();
    canvas().mouseDown (mouseAt (canvas(), button, juce::ModifierKeys::leftButtonModifier, 1));
    canvas().mouseUp (mouseAt (canvas(), button, {}, 1));
    canvas().mouseDown (mouseAt (canvas(), button, juce::ModifierKeys::leftButtonModifier, 2));
    canvas().mouseDoubleClick (mouseAt (canvas(), button, {}, 2));
    ASSERT_EQ (onDisk(), 1);
    EXPECT_EQ (processor->presets.listUserPresets()[0].name, "Two");
    EXPECT_TRUE (canvas().getArmedDeleteKey().isEmpty());
    EXPECT_TRUE (browser().isVisible());

    // Closing the browser forgets an armed row.
    click (canvas(), cross);
    browser().closeBrowser();
    EXPECT_TRUE (canvas().getArmedDeleteKey().isEmpty());
    EXPECT_EQ (onDisk(), 1);
}

// Another instance's favourites show when the browser opens next; an unreadable file then
// leaves the ones shown.
TEST_F (PresetBrowser, OpeningReadsTheFavouritesOfOtherInstances)
{
    {
        TaviAudioProcessor other;
        ASSERT_TRUE (other.presets.setFavourite ("factory:Dual Mirror Choir", true));
    }
    EXPECT_FALSE (processor->presets.isFavourite ("factory:Dual Mirror Choir"));
    editor->openBrowser();
    EXPECT_TRUE (processor->presets.isFavourite ("factory:Dual Mirror Choir"));
    browser().closeBrowser();

    const auto file = PresetManager::getAppDataFolder().getChildFile ("favorites.txt");
    ASSERT_TRUE (file.replaceWithData ("", 0));
    ASSERT_TRUE (file.deleteFile() && file.createDirectory().wasOk());
    editor->openBrowser();
    EXPECT_TRUE (processor->presets.isFavourite ("factory:Dual Mirror Choir"));
}

TEST_F (PresetBrowser, ArrowKeysStopAtTheEndsWhileTheHeaderWraps)
{
    processor->presets.loadFactoryPreset (39, true);
    editor->openBrowser();
    ASSERT_EQ (browser().getFilter(), BrowserFilter::all);

    const auto down = key (juce::KeyPress::downKey), up = key (juce::KeyPress::upKey);
    EXPECT_TRUE (browser().keyPressed (down));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 39);
    EXPECT_TRUE (browser().getSearchField().keyPressed (up));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 38);
    EXPECT_TRUE (editor->keyPressed (down)); // the editor hands keys to the open browser
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 39);
    EXPECT_TRUE (editor->keyPressed (down));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 39);

    browser().closeBrowser();
    press (editor->getNextButton());
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 0);
    EXPECT_TRUE (editor->keyPressed (up));
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 39);
    press (editor->getPrevButton());
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 38);
    EXPECT_FALSE (processor->presets.presetModified.load());
}

// Previous/next step through what the browser shows while it shows the current preset among
// others; otherwise through the whole bank (user presets first), so they always move on.
TEST_F (PresetBrowser, SteppingFallsBackToTheWholeBankWhenTheCurrentPresetIsHidden)
{
    // A search hides the current factory preset.
    processor->presets.loadFactoryPreset (0, true); // "3D & Binaural"
    editor->openBrowser();
    typeSearch ("dual");
    ASSERT_EQ (browser().indexOfCurrentRow(), -1);
    browser().closeBrowser();
    press (editor->getNextButton());
    EXPECT_TRUE (browser().getSearchField().isEmpty());
    EXPECT_FALSE (browser().getClearButton().isVisible());
    EXPECT_EQ (browser().getFilter(), BrowserFilter::all);
    EXPECT_FALSE (processor->presets.getIdentity().isUserPreset);
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 1);

    // The only user preset, hidden by a search: "User Presets" would hold it alone and reload
    // it for ever; the whole bank moves on to the first factory preset.
    saveUser ("Mine");
    ASSERT_TRUE (processor->presets.loadUserPreset ("Mine", true));
    editor->openBrowser();
    typeSearch ("zzz");
    browser().closeBrowser();
    press (editor->getNextButton());
    EXPECT_FALSE (processor->presets.getIdentity().isUserPreset);
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 0);
    press (editor->getPrevButton());
    EXPECT_TRUE (processor->presets.getIdentity().isUserPreset);
    EXPECT_EQ (processor->presets.getCurrentPresetName(), "Mine");

    // A search that shows the current preset alone steps through the whole bank as well.
    editor->openBrowser();
    typeSearch ("Mine");
    ASSERT_EQ (browser().getRows().size(), 1u);
    press (editor->getNextButton());
    EXPECT_EQ (processor->presets.getIdentity().presetIndex, 0);
    EXPECT_FALSE (processor->presets.getIdentity().isUserPreset);
    browser().closeBrowser();

    // A category that shows the current preset keeps the stepping inside it.
    processor->presets.loadFactoryPreset (32, true);
    editor->openBrowser();
    click (browser(), browser().getSidebarItemBounds (7).getCentre().toFloat());
    browser().closeBrowser();
    press (editor->getNextButton());
    EXPECT_EQ (processor->presets.getFactoryBank()[(size_t) processor->presets.getIdentity().presetIndex].category, "Rotary & FX");

    // A current user preset whose file is gone is in no list: the bank's first row follows.
    saveUser ("Ghost");
    ASSERT_TRUE (PresetManager::getUserPresetFolder().getChildFile ("Ghost.tavipreset").deleteFile());
    press (editor->getNextButton());
    EXPECT_EQ (browser().getFilter(), BrowserFilter::all);
    EXPECT_TRUE (processor->presets.getIdentity().isUserPreset);
    EXPECT_EQ (processor->presets.getCurrentPresetName(), "Mine");
}

// An empty list says what hides the presets: the search, within the sidebar entry, or none yet.
TEST_F (PresetBrowser, EmptyListTextNamesTheSearch)
{
    saveUser ("Mine");
    editor->openBrowser();
    click (browser(), browser().getSidebarItemBounds (BrowserFilter::user).getCentre().toFloat());
    typeSearch ("orbit");
    ASSERT_TRUE (browser().getRows().empty());
    EXPECT_EQ (browser().getEmptyListText(), juce::String::fromUTF8 ("No user presets match \xe2\x80\x9corbit\xe2\x80\x9d."));

    click (browser(), browser().getSidebarItemBounds (BrowserFilter::all).getCentre().toFloat());
    typeSearch ("zzz");
    EXPECT_EQ (browser().getEmptyListText(), juce::String::fromUTF8 ("No presets match \xe2\x80\x9czzz\xe2\x80\x9d."));
    click (browser(), browser().getSidebarItemBounds (4).getCentre().toFloat());
    EXPECT_TRUE (browser().getEmptyListText().startsWith ("No presets in Mixing & Width match"));

    typeSearch ({});
    click (browser(), browser().getSidebarItemBounds (BrowserFilter::favourites).getCentre().toFloat());
    ASSERT_TRUE (browser().getRows().empty());
    EXPECT_TRUE (browser().getEmptyListText().startsWith ("No favorites yet."));
}

TEST_F (PresetBrowser, TypingAnywhereStartsASearch)
{
    editor->openBrowser();
    auto& search = browser().getSearchField();
    ASSERT_FALSE (search.hasKeyboardFocus (true));

    struct Case { juce::KeyPress key; bool consumed; };
    const Case ignored[] { { letter (' '), false }, { letter ('d', juce::ModifierKeys::commandModifier), false },
                           { key (juce::KeyPress::F1Key), false } };
    for (const auto& c : ignored)
        EXPECT_EQ (browser().keyPressed (c.key), c.consumed);
    EXPECT_TRUE (search.isEmpty());

    EXPECT_TRUE (editor->keyPressed (letter ('o')));
    EXPECT_TRUE (search.hasKeyboardFocus (true));
    EXPECT_EQ (search.getText(), "o");
    // With the field focused the overlay leaves typing to it (checked before messages run: on a
    // display shared with other tests the window may lose its focus while they do).
    EXPECT_FALSE (browser().keyPressed (letter ('r')));

    pumpMessages();
    for (const auto& row : browser().getRows())
        EXPECT_TRUE ((row.name + row.category + row.detail).toLowerCase().contains ("o"));
}

TEST_F (PresetBrowser, SaveRowReturnAndEscape)
{
    editor->openBrowser();
    press (browser().getSaveToggleButton());
    ASSERT_TRUE (browser().isSaveMode());
    auto& name = browser().getNameField();
    EXPECT_TRUE (name.isVisible());
    EXPECT_TRUE (browser().getSaveButton().isVisible());
    EXPECT_EQ (name.getText(), "Celestial 360 Orbit M1");
    EXPECT_TRUE (name.hasKeyboardFocus (false));
    EXPECT_EQ (browser().getViewport().getY(), browser().getPanelBounds().getY() + 111);

    // Escape in the name field only closes the save row.
    name.keyPressed (key (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (browser().isSaveMode());
    EXPECT_FALSE (name.isVisible());
    EXPECT_TRUE (browser().isVisible());
    EXPECT_EQ (browser().getViewport().getY(), browser().getPanelBounds().getY() + 69);

    // An all-blank name keeps the row open; Return in the browser is not consumed there.
    press (browser().getSaveToggleButton());
    name.setText ("   ", false);
    name.keyPressed (key (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_TRUE (browser().isSaveMode());
    EXPECT_FALSE (browser().keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (processor->presets.listUserPresets().empty());

    name.setText ("Night Drive", false);
    name.keyPressed (key (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_FALSE (browser().isSaveMode());
    EXPECT_EQ (browser().getFilter(), BrowserFilter::user);
    ASSERT_EQ (browser().getRows().size(), 1u);
    EXPECT_EQ (browser().getRows()[0].name, "Night Drive");
    EXPECT_EQ (processor->presets.getCurrentPresetKey(), "user:Night Drive");

    // Escape with the save row open closes the row, a second Escape the browser.
    press (browser().getSaveToggleButton());
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (browser().isVisible());
    EXPECT_FALSE (browser().isSaveMode());
    EXPECT_TRUE (editor->keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser().isVisible());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
}

TEST_F (PresetBrowser, ReturnAndEscapeInTheSearchField)
{
    auto& search = browser().getSearchField();

    editor->openBrowser();
    search.keyPressed (key (juce::KeyPress::returnKey));
    EXPECT_FALSE (browser().isVisible());

    editor->openBrowser();
    press (browser().getSaveToggleButton());
    search.keyPressed (key (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (browser().isSaveMode());
    EXPECT_TRUE (browser().isVisible());
    search.keyPressed (key (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (PresetBrowser, FavouritesViewAndItsCount)
{
    saveUser ("Kept");
    saveUser ("Gone");
    ASSERT_TRUE (processor->presets.toggleFavourite ("user:Kept"));
    ASSERT_TRUE (processor->presets.toggleFavourite ("user:Gone"));
    ASSERT_TRUE (PresetManager::getUserPresetFolder().getChildFile ("Gone.tavipreset").deleteFile());
    processor->presets.loadFactoryPreset (2, true);
    editor->openBrowser();

    // Favouriting in "All Presets" keeps the row where it is.
    const auto row = rowIndexOf ("Breathing Orbit Spiral");
    click (canvas(), { 20.0f, rowY (row) });
    EXPECT_EQ (rowIndexOf ("Breathing Orbit Spiral"), row);
    EXPECT_EQ (sidebarCount ({ processor->presets.getFactoryBank(), juce::StringArray ("Kept"), processor->presets.getFavourites() }, 1), 3);

    click (browser(), browser().getSidebarItemBounds (BrowserFilter::favourites).getCentre().toFloat());
    EXPECT_EQ (browser().getFilter(), BrowserFilter::favourites);
    ASSERT_EQ (browser().getRows().size(), 2u);
    EXPECT_EQ (browser().getRows()[0].name, "Kept");
    EXPECT_EQ (browser().getRows()[1].name, "Breathing Orbit Spiral");

    // Un-favouriting there removes the row at once.
    click (canvas(), { 20.0f, rowY (0) });
    ASSERT_EQ (browser().getRows().size(), 1u);
    EXPECT_EQ (browser().getRows()[0].name, "Breathing Orbit Spiral");
    EXPECT_EQ (processor->presets.getFavourites().size(), 2u); // the deleted preset's key stays counted
}

TEST_F (PresetBrowser, OpeningRules)
{
    processor->presets.loadFactoryPreset (9, true); // "Mixing & Width"
    editor->openBrowser();
    typeSearch ("orbit");
    ASSERT_EQ (browser().indexOfCurrentRow(), -1);
    editor->openBrowser(); // toggles closed
    EXPECT_FALSE (browser().isVisible());

    // Reopened with the current preset hidden: the search goes and its sidebar entry is chosen.
    editor->openBrowser();
    EXPECT_TRUE (browser().isVisible());
    EXPECT_TRUE (browser().getSearchField().isEmpty());
    EXPECT_EQ (browser().getFilter(), 4);
    EXPECT_GE (browser().indexOfCurrentRow(), 0);
    browser().closeBrowser();

    editor->getKnobForSlot (2).onLfoRequested (editor->getKnobForSlot (2));
    ASSERT_TRUE (editor->getLfoPopover().isVisible());
    editor->openBrowser();
    EXPECT_FALSE (editor->getLfoPopover().isVisible());
    EXPECT_TRUE (browser().isVisible());
    browser().closeBrowser();

    editor->setMidiMapMode (true);
    processor->midiTable.armLearn ((int) MidiTargetKind::Mix, 0);
    editor->openBrowser();
    EXPECT_FALSE (processor->midiTable.mapModeActive.load());
    EXPECT_FALSE (processor->midiTable.learnArmed.load());
    EXPECT_FALSE (editor->getMidiMapOverlay().isVisible());
    EXPECT_FALSE (editor->getMidiButton().getToggleState());
    EXPECT_TRUE (browser().isVisible());

    // A click outside the panel closes; a click on the current preset box brings its row back.
    typeSearch ("zzz");
    click (browser(), browser().getCurrentPresetBounds().getCentre().toFloat());
    EXPECT_TRUE (browser().getSearchField().isEmpty());
    EXPECT_GE (browser().indexOfCurrentRow(), 0);
    click (browser(), { 3.0f, 3.0f });
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (PresetBrowser, LayoutAtDefaultAndTinySizes)
{
    editor->openBrowser();
    EXPECT_EQ (browser().getPanelBounds(), juce::Rectangle<int> (30, 50, 720, 510));
    EXPECT_EQ (browser().getSearchBounds(), juce::Rectangle<int> (46, 62, 520, 34));
    EXPECT_EQ (browser().getSaveToggleButton().getBounds(), juce::Rectangle<int> (576, 62, 120, 34));
    EXPECT_EQ (browser().getCloseButton().getBounds(), juce::Rectangle<int> (704, 63, 30, 32));
    EXPECT_EQ (browser().getSearchField().getBounds(), juce::Rectangle<int> (78, 62, 462, 34));
    EXPECT_EQ (browser().getClearButton().getBounds(), juce::Rectangle<int> (542, 69, 20, 20));
    EXPECT_EQ (browser().getSidebarBounds(), juce::Rectangle<int> (31, 111, 206, 447));
    EXPECT_EQ (browser().getViewport().getBounds(), juce::Rectangle<int> (247, 119, 492, 431));
    EXPECT_EQ (browser().getSidebarItemBounds (0), juce::Rectangle<int> (41, 143, 186, 28));
    EXPECT_EQ (browser().getSidebarItemBounds (3), juce::Rectangle<int> (41, 261, 186, 28));
    EXPECT_EQ (browser().getCurrentPresetBounds(), juce::Rectangle<int> (41, 510, 186, 38));
    EXPECT_EQ (canvas().getHeight(), 48 * 40 + 8);

    editor->setSize (700, 550);
    EXPECT_EQ (browser().getPanelBounds(), juce::Rectangle<int> (20, 20, 660, 510));

    for (auto [w, h] : { std::pair { 60, 50 }, std::pair { 10, 10 }, std::pair { 300, 120 } })
    {
        browser().setSize (w, h);
        for (auto r : { browser().getPanelBounds(), browser().getSearchBounds(), browser().getSidebarBounds(),
                        browser().getViewport().getBounds(), browser().getSearchField().getBounds() })
        {
            EXPECT_GE (r.getWidth(), 0) << w << "x" << h;
            EXPECT_GE (r.getHeight(), 0) << w << "x" << h;
        }
        EXPECT_GE (canvas().getWidth(), 280);
    }
}
