/*
 * Runs a preset browser panel: it filters presets into rows, loads the one picked, and saves or
 * renames user presets through processor.presets. The list follows from two inputs, the sidebar
 * entry in filter and the search text; after a change to either, rebuildRows must run to make the
 * rows, size the canvas and cancel a rename. Row indices hold only until the next rebuild. Arrow
 * keys reach selectRow through stepSelection, and a load, save or rename is reported with
 * onPresetChanged. Layout, painting and clicks share saveMode and the stored rectangles, so a
 * change of saveMode needs resized and a repaint.
 */
#include "overlays/TaviPresetBrowserOverlay.h"

#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"
#include "overlays/RowListCanvas.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

namespace
{
    // Call this while the field is still empty, because a TextEditor applies its font and text
    // colour to text added afterwards. Background and outlines are transparent since the overlay's
    // paint draws the frames of the search and name fields behind them.
    void styleTextField (juce::TextEditor& field, const juce::String& placeholder, float fontHeight, int leftIndent)
    {
        field.setTextToShowWhenEmpty (placeholder, Theme::textMuted);
        field.setFont (Theme::uiFont (fontHeight, false));
        field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
        field.setColour (juce::CaretComponent::caretColourId, Theme::accentBright);
        field.setJustification (juce::Justification::centredLeft);
        field.setIndents (leftIndent, 0);
    }

    // Keeps sizes from going negative when the window is too small for the fixed margins: a panel
    // width of 100 less 228 gives a width of 0, not -128.
    juce::Rectangle<int> clampedRect (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }

    // What an empty list says: with a search, that nothing matches it (in the sidebar entry).
    juce::String emptyListText (int filter, const juce::String& search)
    {
        // Trimmed, so a search of nothing but spaces gets the texts for no search at all.
        const auto query = search.trim();
        if (query.isNotEmpty())
        {
            const auto quoted = juce::String::fromUTF8 ("\xe2\x80\x9c") + query + juce::String::fromUTF8 ("\xe2\x80\x9d");
            if (filter == BrowserFilter::favourites)
                return "No favorites match " + quoted + ".";
            if (filter == BrowserFilter::user)
                return "No user presets match " + quoted + ".";
            // The range test also guards the index into labels(); a filter that matches none of
            // the three cases gets the general sentence below.
            if (filter >= BrowserFilter::firstCategory && filter < BrowserFilter::count)
                return "No presets in " + BrowserFilter::labels()[filter] + " match " + quoted + ".";
            return "No presets match " + quoted + ".";
        }
        if (filter == BrowserFilter::favourites)
            return "No favorites yet. Click the heart on any preset to save it here.";
        if (filter == BrowserFilter::user)
            return "No user presets yet. Click + SAVE PRESET above.";
        return "No presets match your search.";
    }
} // namespace

TaviPresetBrowserOverlay::TaviPresetBrowserOverlay (TaviAudioProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);

    // Arrow keys pressed in the search field step through the presets without wrapping, so the
    // user can type and audition without moving the focus.
    searchField.onArrowKey = [this] (int delta) { stepSelection (delta, false); };
    searchField.onReturn = [this]
    {
        // In save mode Return does not close the browser, so an unfinished save is not lost.
        if (! saveMode)
            closeBrowser();
    };
    styleTextField (searchField, "Search presets, modes, categories...", 13.0f, 6);
    searchField.addListener (this);
    addAndMakeVisible (searchField);

    // The buttons refuse keyboard focus so that a click on one leaves the keys with the overlay or
    // the text field in use.
    clearButton.setWantsKeyboardFocus (false);
    clearButton.onClick = [this]
    {
        searchField.clear();
        rebuildRows();
        repaint();
    };
    addChildComponent (clearButton);

    saveToggleButton.setWantsKeyboardFocus (false);
    saveToggleButton.onClick = [this] { toggleSaveMode(); };
    addAndMakeVisible (saveToggleButton);

    styleTextField (nameField, "Enter preset name...", 12.5f, 8);
    nameField.onReturnKey = [this] { commitSave(); };
    nameField.onEscapeKey = [this] { exitSaveMode(); };
    addChildComponent (nameField);

    saveButton.setToggleState (true, juce::dontSendNotification);
    saveButton.setWantsKeyboardFocus (false);
    saveButton.onClick = [this] { commitSave(); };
    addChildComponent (saveButton);

    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] { closeBrowser(); };
    addAndMakeVisible (closeButton);

    rowList = std::make_unique<RowListCanvas> (*this);
    // The false leaves ownership with rowList; the viewport must not delete the canvas.
    viewport.setViewedComponent (rowList.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::scrollThumb);
    addAndMakeVisible (viewport);
    // Added after the viewport, so the notice lies in front of the list it reports on.
    addChildComponent (notice);

    styleTextField (renameField, {}, 13.5f, 4);
    renameField.setFont (Theme::uiFont (13.5f, true));
    renameField.onReturnKey = [this] { commitRename(); };
    renameField.onEscapeKey = [this] { endRename(); };
    renameField.onFocusLost = [this]
    {
        // Focus leaving the window (for the host or another program) keeps the edit: the field
        // has it back when the window does.
        if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
            return;
        // Focus that has merely moved to a child of the field is not a cancel; anywhere else
        // inside the window it is.
        if (! renameField.hasKeyboardFocus (true))
            endRename();
    };
    // As a child of the canvas the field uses the canvas's coordinates, which beginRename relies
    // on when it places the field by row index.
    rowList->addChildComponent (renameField);

    rebuildRows();
}

TaviPresetBrowserOverlay::~TaviPresetBrowserOverlay()
{
    searchField.removeListener (this);
    // rowList is declared after viewport and is therefore destroyed before it, so the viewport
    // gives up the canvas while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
juce::StringArray TaviPresetBrowserOverlay::userPresetNames() const
{
    juce::StringArray names;
    for (const auto& info : processor.presets.listUserPresets())
        names.add (info.name);
    return names;
}

// Both callers keep userNames in a local that outlives the view. Keep it so if the view's members
// refer to the names instead of copying them.
PresetLibraryView TaviPresetBrowserOverlay::libraryView (const juce::StringArray& userNames) const
{
    return { processor.presets.getFactoryBank(), userNames, processor.presets.getFavourites() };
}

// Sends no notification, so a caller can change filter as well and then rebuild once. The caller
// has to call rebuildRows itself, and the clear button is hidden here because
// textEditorTextChanged does not run.
void TaviPresetBrowserOverlay::clearSearchSilently()
{
    if (searchField.getText().isNotEmpty())
    {
        searchField.setText ({}, juce::dontSendNotification);
        clearButton.setVisible (false);
    }
}

void TaviPresetBrowserOverlay::rebuildRows()
{
    endRename(); // its row may move
    // The names are read anew on each rebuild, so a preset just saved or renamed is listed without
    // any cache to update.
    const auto names = userPresetNames();
    rows = buildPresetRows (libraryView (names), filter, searchField.getText());
    updateCanvasSize();
    rowList->repaint();
    // The overlay itself paints the sidebar counts and the text of an empty list, so repainting
    // the canvas alone would leave those stale.
    repaint();
}

int TaviPresetBrowserOverlay::indexOfCurrentRow() const
{
    return indexOfRowWithKey (rows, processor.presets.getCurrentPresetKey());
}

int TaviPresetBrowserOverlay::filterForCurrentPreset() const
{
    const auto identity = processor.presets.getIdentity();
    return filterForPreset (identity.isUserPreset, identity.presetIndex, processor.presets.getFactoryBank());
}

// Puts the current row in the middle of the viewport, or goes to the top if it is not listed. Were
// rows 40 high in a viewport of 400, offset would be 180 and row 10 would scroll to 400 - 180 =
// 220; row 2 would give -100, which is raised to 0. Needs the viewport and canvas sizes to be up
// to date.
void TaviPresetBrowserOverlay::scrollToCurrentRow()
{
    const auto i = indexOfCurrentRow();
    const auto vh = viewport.getHeight();
    const auto offset = vh > RowListCanvas::rowHeight ? (vh - RowListCanvas::rowHeight) / 2 : 0;
    const auto y = i < 0 ? 0 : juce::jmax (0, RowListCanvas::rowHeight * i - offset);
    viewport.setViewPosition (0, y);
}

// An index outside the rows does nothing, and onPresetChanged is not called. The rows themselves
// are not rebuilt, so the indices stay the same unless the callback rebuilds them.
void TaviPresetBrowserOverlay::selectRow (int index, bool close)
{
    if (index < 0 || index >= (int) rows.size())
        return;

    // A copy, so that the name handed to the loader does not depend on rows staying unchanged
    // during the load.
    const auto row = rows[(size_t) index];
    if (row.isUser)
        processor.presets.loadUserPreset (row.name, true);
    else
        processor.presets.loadFactoryPreset (row.factoryIndex, true);

    if (onPresetChanged)
        onPresetChanged();
    rowList->repaint();
    repaint();

    if (close)
        closeBrowser();
}

// Also works while the browser is hidden, which is why scrolling at the end depends on isVisible.
// The step changes filter and search only when the present list gives nowhere to go.
void TaviPresetBrowserOverlay::stepSelection (int delta, bool wrap)
{
    if (rows.empty())
        rebuildRows();

    // The list the user sees, while it shows the current preset among others; otherwise (the
    // search or the entry hides it, or it is all there is) the whole bank, so that stepping
    // always moves on.
    auto current = indexOfCurrentRow();
    if (current < 0 || rows.size() == 1)
    {
        // Search and filter are both reset before the one rebuild, and the current index is looked
        // up again because the old one belonged to the old rows.
        clearSearchSilently();
        filter = BrowserFilter::all;
        rebuildRows();
        current = indexOfCurrentRow();
    }

    // A negative result means there is no row to step to, and the current preset stays loaded.
    const auto target = steppedRowIndex (current, (int) rows.size(), delta, wrap);
    if (target < 0)
        return;

    selectRow (target, false);

    if (isVisible())
        scrollToCurrentRow();
}

juce::String TaviPresetBrowserOverlay::getEmptyListText() const
{
    return emptyListText (filter, searchField.getText());
}

// Depends on both the row count and the viewport size, so rebuildRows and resized each call it.
// The canvas is never lower than the viewport, so a short or empty list still fills the visible
// area.
void TaviPresetBrowserOverlay::updateCanvasSize()
{
    const auto width = juce::jmax (280, viewport.getMaximumVisibleWidth());
    const auto height = juce::jmax (viewport.getHeight(), RowListCanvas::rowHeight * (int) rows.size() + 8);
    rowList->setBounds (0, 0, width, height);
}

//==============================================================================
void TaviPresetBrowserOverlay::openBrowser()
{
    // A second call while the browser is open closes it, so one button can serve for both.
    if (isVisible())
    {
        closeBrowser();
        return;
    }

    if (onOpening)
        onOpening();

    // Save mode is reset here by hand, because closeBrowser leaves it as it was and exitSaveMode
    // would also take the focus before the browser is shown.
    saveMode = false;
    nameField.setVisible (false);
    saveButton.setVisible (false);

    processor.presets.reloadFavourites(); // what other instances marked meanwhile
    rebuildRows();
    // The last sidebar entry and search are kept as long as they show the current preset. If they
    // hide it, the search is dropped and the entry that holds the preset is chosen.
    if (indexOfCurrentRow() < 0)
    {
        clearSearchSilently();
        filter = filterForCurrentPreset();
        rebuildRows();
    }

    // The order matters: a component must be showing to take the focus, resized is called directly
    // because the bounds may not have changed although saveMode did, and scrolling needs the sizes
    // that resized sets.
    setVisible (true);
    toFront (true);
    resized();

    scrollToCurrentRow();
    grabKeyboardFocus();
    repaint();
}

// Ignores factory rows and an index out of range, so F2 may pass the result of indexOfCurrentRow
// unchecked. If a rename is already open, the field moves to the new row and its unsaved text is
// replaced.
void TaviPresetBrowserOverlay::beginRename (int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= (int) rows.size() || ! rows[(size_t) rowIndex].isUser)
        return;

    rowList->disarmDelete();
    // The preset is remembered by name, not by row index, since that is what renameUserPreset
    // needs.
    renamedName = rows[(size_t) rowIndex].name;
    const auto top = RowListCanvas::rowHeight * rowIndex + 2;
    // The field starts at x 34 and is 135 narrower than the canvas, but at least 40 wide: on a
    // canvas of 480 it is 345 wide and ends at x 379.
    renameField.setBounds (34, top + 4, juce::jmax (40, rowList->getWidth() - 4 - 131), 21);
    renameField.setText (renamedName, juce::dontSendNotification);
    renameField.setVisible (true);
    renameField.grabKeyboardFocus();
    renameField.selectAll();
    rowList->repaint();
}

void TaviPresetBrowserOverlay::commitRename()
{
    const auto newName = renameField.getText().trim();
    // An empty or unchanged name counts as a cancel, so the preset manager is not asked and no
    // failure is shown.
    if (newName.isEmpty() || newName == renamedName)
    {
        endRename();
        return;
    }
    // On failure the field stays open with the typed text and renamedName is kept, so the user can
    // correct the name and press Return again.
    if (! processor.presets.renameUserPreset (renamedName, newName))
    {
        showFailure ("Not renamed");
        return;
    }
    notice.dismiss();
    endRename();
    rebuildRows();
    if (onPresetChanged)
        onPresetChanged();
}

void TaviPresetBrowserOverlay::endRename()
{
    // Hiding the field can itself take away its focus, which calls onFocusLost and so this method
    // again; the visibility test ends that second call. It also makes the call harmless when no
    // rename is open.
    if (! renameField.isVisible())
        return;
    renameField.setVisible (false);
    renamedName.clear();
    rowList->repaint();
    // Gives the keys back to the overlay, but not when it is hidden, as during a rebuild from the
    // constructor or from stepSelection.
    if (isVisible())
        grabKeyboardFocus();
}

// Reads the preset manager's last failure at the time of the call, so call it straight after the
// operation that failed. With no reason given, a general text stands in.
void TaviPresetBrowserOverlay::showFailure (const juce::String& what)
{
    const auto why = processor.presets.getLastFailure();
    notice.show (what + ": " + (why.isNotEmpty() ? why : juce::String ("the file could not be changed")));
}

// Filter and search text are left alone, so openBrowser can come back to the same list. Nothing
// here checks that the browser is open: onClose runs on each call, after the overlay is hidden.
void TaviPresetBrowserOverlay::closeBrowser()
{
    endRename();
    rowList->disarmDelete();
    notice.dismiss();
    setVisible (false);
    if (onClose)
        onClose();
}

void TaviPresetBrowserOverlay::exitSaveMode()
{
    saveMode = false;
    nameField.setVisible (false);
    saveButton.setVisible (false);
    // saveMode must already be false here, since resized uses it to decide whether the save row
    // takes up space.
    resized();
    repaint();
    // Takes the focus from the name field, which is now hidden, so that Escape and the arrow keys
    // reach keyPressed.
    grabKeyboardFocus();
}

void TaviPresetBrowserOverlay::toggleSaveMode()
{
    saveMode = ! saveMode;
    nameField.setVisible (saveMode);
    saveButton.setVisible (saveMode);
    if (saveMode)
    {
        nameField.setText (processor.presets.suggestUserPresetName(), juce::dontSendNotification);
        // With the suggested name selected, typing replaces it and Return accepts it.
        nameField.selectAll();
        nameField.grabKeyboardFocus();
    }
    resized();
    repaint();
}

// An empty name does nothing, and a refused save leaves save mode and the typed name in place for
// another try.
void TaviPresetBrowserOverlay::commitSave()
{
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        return;
    if (! processor.presets.saveUserPreset (name))
    {
        showFailure ("Not saved");
        return;
    }
    notice.dismiss();

    saveMode = false;
    nameField.setVisible (false);
    saveButton.setVisible (false);
    // Switches to the user entry, where the new preset belongs, before the rebuild that lists it.
    filter = BrowserFilter::user;
    rebuildRows();
    if (onPresetChanged)
        onPresetChanged();
    resized();
    repaint();
}

//==============================================================================
void TaviPresetBrowserOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The panel is centred, at most 720 by 510, with at least 20 left free on each side. An
    // overlay of 1000 by 700 gives a panel of 720 by 510 at (140, 95); one of 600 by 400 gives 560
    // by 360 at (20, 20).
    const auto pw = juce::jmax (0, juce::jmin (w - 40, 720));
    const auto ph = juce::jmax (0, juce::jmin (h - 40, 510));
    const auto px = (w - pw) / 2, py = (h - ph) / 2;
    panelBounds = { px, py, pw, ph };

    auto inner = clampedRect (px + 16, py + 12, pw - 32, ph - 24);
    // The header is cut from the right, so the search box gets what is left: from an inner width
    // of 688, taking 30, 8, 120 and 10 leaves 520.
    auto header = inner.removeFromTop (juce::jmin (34, inner.getHeight()));
    closeButton.setBounds (header.removeFromRight (30).reduced (0, 1));
    header.removeFromRight (8);
    saveToggleButton.setBounds (header.removeFromRight (120));
    header.removeFromRight (10);
    searchBounds = header;
    // The text stays clear of the magnifier that paint draws at the left and of the clear button
    // at the right.
    searchField.setBounds (searchBounds.withTrimmedLeft (32).withTrimmedRight (26));
    clearButton.setBounds (searchBounds.getRight() - 24, searchBounds.getY() + 7, 20, 20);

    if (saveMode)
    {
        inner.removeFromTop (10);
        auto saveRow = inner.removeFromTop (juce::jmin (32, inner.getHeight()));
        saveButton.setBounds (saveRow.removeFromRight (juce::jmin (inner.getWidth(), 82)));
        saveRow.removeFromRight (10);
        nameBounds = saveRow;
        nameField.setBounds (nameBounds.reduced (6, 2));
    }

    // The save row adds 42, its gap of 10 and height of 32, to the 61 of the plain header. paint
    // repeats these two values for the dividing line, so change both places together.
    const auto top = saveMode ? 103 : 61;
    const auto content = clampedRect (px + 1, py + top, pw - 2, ph - top - 2);
    sidebarBounds = content.withWidth (juce::jmin (206, juce::jmax (0, pw - 2)));
    layOutSidebarItems();

    // The list starts 10 to the right of the 206 wide sidebar: 1 + 206 + 10 = 217. A panel 720
    // wide leaves it 492.
    viewport.setBounds (clampedRect (px + 217, py + top + 8, pw - 228, ph - top - 18));
    const auto list = viewport.getBounds();
    notice.setBounds (clampedRect (list.getX() + 4, list.getBottom() - 36, list.getWidth() - 20, 30));
    // Must come after the viewport has its new bounds, because the canvas size is taken from them.
    updateCanvasSize();
}

// Fills the rectangles that both paintSidebar and mouseDown use, so what is drawn and what can be
// clicked agree. Entries are 28 high at a step of 30, and the loops rely on the filter values
// running without gaps from all to count.
void TaviPresetBrowserOverlay::layOutSidebarItems()
{
    const auto x0 = sidebarBounds.getX() + 10, w0 = juce::jmax (0, sidebarBounds.getWidth() - 20);
    auto y = sidebarBounds.getY() + 12;

    y += 20; // "LIBRARY"
    for (int i = BrowserFilter::all; i < BrowserFilter::firstCategory; ++i, y += 30)
        sidebarItemBounds[(size_t) i] = { x0, y, w0, 28 };
    y += 8;
    y += 20; // "CATEGORIES"
    for (int i = BrowserFilter::firstCategory; i < BrowserFilter::count; ++i, y += 30)
        sidebarItemBounds[(size_t) i] = { x0, y, w0, 28 };

    // Measured from the bottom, not from the last entry, so on a low panel the box can overlap the
    // entries.
    currentPresetBounds = { x0, sidebarBounds.getBottom() - 48, w0, 38 };
}

//==============================================================================
void TaviPresetBrowserOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Theme::browserVeil);
    Theme::drawPanel (g, panelBounds.toFloat(), 15.0f);

    // The focus is read while painting, so whatever moves it has to cause a repaint;
    // textEditorFocusLost and the click handler do so.
    const auto searchFocused = searchField.hasKeyboardFocus (true);
    Theme::drawInsetField (g, searchBounds.toFloat(), 10.0f, searchFocused, Theme::accentBright);

    {
        const auto r = 4.5f;
        const auto cx = (float) searchBounds.getX() + 19.5f;
        const auto cy = (float) searchBounds.getY() + (float) searchBounds.getHeight() / 2.0f;
        g.setColour (searchFocused ? Theme::textPrimary : Theme::textMuted);
        g.drawEllipse (cx - r - 1.2f, cy - r - 1.2f, 9.0f, 9.0f, 1.35f);
        g.drawLine (cx + 0.65f * r - 1.0f, cy + 0.65f * r - 1.0f, cx + 1.45f * r, cy + 1.45f * r, 1.45f);
    }

    if (saveMode)
        Theme::drawInsetField (g, nameBounds.toFloat(), 9.0f, nameField.hasKeyboardFocus (true), Theme::accentBright);

    const auto top = saveMode ? 103 : 61;
    g.setColour (Theme::outline.withAlpha (0.9f));
    g.drawLine ((float) panelBounds.getX() + 1.0f, (float) (panelBounds.getY() + top - 1),
                (float) panelBounds.getRight() - 1.0f, (float) (panelBounds.getY() + top - 1), 1.0f);

    g.setColour (Theme::sidebarShade);
    g.fillRect (sidebarBounds);
    g.setColour (Theme::outline.withAlpha (0.9f));
    g.drawLine ((float) sidebarBounds.getRight(), (float) sidebarBounds.getY(), (float) sidebarBounds.getRight(),
                (float) sidebarBounds.getBottom(), 1.0f);

    paintSidebar (g);

    // The message is drawn by the overlay, behind the viewport and its canvas.
    if (rows.empty())
    {
        g.setFont (Theme::uiFont (13.0f, false));
        g.setColour (Theme::textMuted);
        g.drawText (getEmptyListText(), viewport.getBounds(), juce::Justification::centred, true);
    }
}

void TaviPresetBrowserOverlay::paintSidebar (juce::Graphics& g)
{
    layOutSidebarItems();

    const auto x0 = sidebarBounds.getX() + 10, w0 = juce::jmax (0, sidebarBounds.getWidth() - 20);
    const auto names = userPresetNames();
    const auto library = libraryView (names);
    // The entry the current preset belongs to, marked with a dot. It is independent of filter, the
    // entry being shown, so the two marks can be on different entries.
    const auto current = filterForCurrentPreset();
    const auto& labels = BrowserFilter::labels();

    const auto drawSection = [&] (const char* text, int y)
    {
        g.setFont (Theme::uiFont (9.5f, true).withExtraKerningFactor (0.1f));
        g.setColour (Theme::textMuted);
        g.drawText (text, x0 + 8, y, w0 - 16, 15, juce::Justification::centredLeft, false);
    };

    const auto drawEntry = [&] (int i)
    {
        const auto item = sidebarItemBounds[(size_t) i];
        const auto y = item.getY();
        const auto selected = i == filter;
        if (selected)
        {
            g.setColour (Theme::accent.withAlpha (0.32f));
            g.fillRoundedRectangle (item.toFloat(), 7.0f);
            g.setColour (Theme::accentBright.withAlpha (0.6f));
            g.drawRoundedRectangle ((float) x0 + 0.5f, (float) y + 0.5f, (float) w0 - 1.0f, 27.0f, 7.0f, 0.9f);
        }

        auto labelX = x0 + 10;
        // Favourites has its heart in the place of the dot and is tested first, so it does not get
        // the dot.
        if (i == BrowserFilter::favourites)
        {
            Theme::drawHeart (g, { (float) x0 + 8.0f, (float) y + 7.5f, 13.0f, 13.0f }, Theme::redStrong, true);
            labelX = x0 + 28;
        }
        else if (i == current)
        {
            g.setColour (Theme::accentBright);
            g.fillEllipse ((float) x0 + 5.0f, (float) y + 11.5f, 5.0f, 5.0f);
            labelX = x0 + 15;
        }

        g.setFont (Theme::uiFont (12.0f, selected));
        g.setColour (selected ? juce::Colours::white : Theme::textSecondary.brighter (0.08f));
        // The last 34 of the entry are kept for the count. In an entry 186 wide a plain label has
        // 142 left, one after the dot 137 and one after the heart 124; longer labels end in an
        // ellipsis.
        g.drawText (labels[i], labelX, y, x0 + w0 - labelX - 34, 28, juce::Justification::centredLeft, true);

        g.setFont (Theme::uiFont (10.5f, true));
        g.setColour (selected ? Theme::accentBright : Theme::textMuted);
        g.drawText (juce::String (sidebarCount (library, i)), x0 + w0 - 34, y, 26, 28, juce::Justification::centredRight,
                    false);
    };

    drawSection ("LIBRARY", sidebarBounds.getY() + 12);
    for (int i = BrowserFilter::all; i < BrowserFilter::firstCategory; ++i)
        drawEntry (i);
    drawSection ("CATEGORIES", sidebarItemBounds[BrowserFilter::firstCategory].getY() - 20);
    for (int i = BrowserFilter::firstCategory; i < BrowserFilter::count; ++i)
        drawEntry (i);

    const auto box = currentPresetBounds;
    Theme::drawInsetField (g, box.toFloat(), 8.0f, true, Theme::accentBright);
    g.setFont (Theme::uiFont (8.2f, true).withExtraKerningFactor (0.08f));
    g.setColour (Theme::accentBright);
    g.drawText ("CURRENT PRESET", x0 + 10, box.getY() + 5, w0 - 20, 11, juce::Justification::centredLeft, false);
    g.setFont (Theme::uiFont (11.2f, true));
    g.setColour (Theme::textPrimary);
    g.drawFittedText (processor.presets.getCurrentPresetName(), x0 + 10, box.getY() + 17, w0 - 20, 16,
                      juce::Justification::centredLeft, 1);
}

//==============================================================================
void TaviPresetBrowserOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();

    if (! panelBounds.contains (p))
    {
        closeBrowser();
        return;
    }

    // The search box is wider than the text field in it, so a click on the magnifier also starts a
    // search.
    if (searchBounds.contains (p))
    {
        searchField.grabKeyboardFocus();
        repaint();
        return;
    }

    if (currentPresetBounds.contains (p))
    {
        // Must be read before the search is cleared. A preset that was listed remains listed
        // without the search, so the entry can stay; otherwise the view moves to the preset's own
        // entry.
        const auto wasListed = indexOfCurrentRow() >= 0;
        clearSearchSilently();
        if (! wasListed)
            filter = filterForCurrentPreset();
        rebuildRows();
        scrollToCurrentRow();
        grabKeyboardFocus();
        repaint();
        return;
    }

    for (int i = 0; i < BrowserFilter::count; ++i)
    {
        if (sidebarItemBounds[(size_t) i].contains (p))
        {
            // The search text is kept, so the new entry is narrowed by it as well.
            filter = i;
            rebuildRows();
            scrollToCurrentRow();
            grabKeyboardFocus();
            repaint();
            return;
        }
    }
}

bool TaviPresetBrowserOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
    {
        // Escape undoes one step at a time: first an armed delete, then save mode, then the
        // browser itself. textEditorEscapeKeyPressed repeats this order for the search field.
        if (rowList->disarmDelete())
            return true;
        if (saveMode)
            exitSaveMode();
        else
            closeBrowser();
        return true;
    }

    if (code == juce::KeyPress::F2Key)
    {
        beginRename (indexOfCurrentRow());
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        stepSelection (code == juce::KeyPress::upKey ? -1 : 1, false);
        return true;
    }

    // In save mode Return and typed characters are left unhandled, so they neither close the
    // browser nor start a search.
    if (saveMode)
        return false;

    if (code == juce::KeyPress::returnKey)
    {
        closeBrowser();
        return true;
    }

    return typeIntoSearch (key);
}

// Lets the user start a search by just typing. Accepts character codes 33 to 126, so "a" (97) is
// taken while space (32), control characters and command shortcuts are passed on.
bool TaviPresetBrowserOverlay::typeIntoSearch (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    if (searchField.hasKeyboardFocus (true) || c < 33 || c > 126 || key.getModifiers().isCommandDown())
        return false;

    searchField.grabKeyboardFocus();
    // The insertion notifies the field's listener, so textEditorTextChanged updates the list and
    // the clear button.
    searchField.insertTextAtCaret (juce::String::charToString (c));
    repaint();
    return true;
}

//==============================================================================
void TaviPresetBrowserOverlay::textEditorTextChanged (juce::TextEditor&)
{
    clearButton.setVisible (searchField.getText().isNotEmpty());
    rebuildRows();
}

void TaviPresetBrowserOverlay::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (rowList->disarmDelete())
        return;
    if (saveMode)
        exitSaveMode();
    else
        closeBrowser();
}

void TaviPresetBrowserOverlay::textEditorFocusLost (juce::TextEditor&)
{
    repaint();
}

//==============================================================================
juce::String TaviPresetBrowserOverlay::tooltipFor (juce::Component& component)
{
    // Also true for a part inside a control, such as the inner components of a text editor, so the
    // tooltip holds over the whole control.
    const auto is = [&component] (const juce::Component& c) { return &component == &c || c.isParentOf (&component); };

    if (is (searchField))
        return "Search\nFinds presets by name, category, mode, rate or features (dual, react, LFO).";
    if (is (clearButton))
        return "Clear Search\nShows the whole list of the sidebar entry again.";
    if (is (saveToggleButton))
        return "Save Preset\nOpens a name field to save the current settings as a user preset.";
    if (is (nameField))
        return "Preset Name\nReturn saves under this name; Escape closes the field.";
    if (is (saveButton))
        return "Save\nSaves the current settings as a user preset of this name.";
    if (is (closeButton))
        return "Close\nCloses the browser (Escape).";
    if (is (notice))
        return notice.getText();
    if (is (*rowList))
    {
        const auto row = rowList->getHoverRow();
        // Covers the mouse being over no row as well as a hover index left from a longer list.
        if (row < 0 || row >= (int) rows.size())
            return {};
        const auto& r = rows[(size_t) row];
        return r.name + juce::String::fromUTF8 ("  \xc2\xb7  ") + r.category + "\n"
               + "Click loads it, a double-click loads it and closes the browser; the heart marks a favourite"
               + (r.isUser ? ", a right-click (or F2) renames it, the cross deletes it (it asks first)." : ".");
    }
    return {};
}

} // namespace Tavi
