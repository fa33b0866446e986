#pragma once

#include "editor/TaviIconButton.h"
#include "editor/ThemePalette.h"
#include "overlays/BrowserNotice.h"
#include "overlays/PresetRow.h"
#include "overlays/SearchTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Tavi
{

class TaviAudioProcessor;

// The preset browser: a panel over the whole editor with a search field, a sidebar of
// library entries and categories, a save row and the list of presets.
class TaviPresetBrowserOverlay : public juce::Component, public juce::TextEditor::Listener
{
public:
    class RowListCanvas;

    explicit TaviPresetBrowserOverlay (TaviAudioProcessor& processor);
    ~TaviPresetBrowserOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    // Opening and closing
    void openBrowser();
    void closeBrowser();
    void exitSaveMode();
    void toggleSaveMode();
    void commitSave();

    // The row model and navigation
    void rebuildRows();
    int indexOfCurrentRow() const;
    int filterForCurrentPreset() const;
    void scrollToCurrentRow();
    void selectRow (int index, bool close);
    void stepSelection (int delta, bool wrap);
    void updateCanvasSize();

    // Renaming a user row in place: a name field over the row's name (a right-click on a user
    // row, or F2 on the current user preset). Return renames, Escape or leaving the field cancels;
    // a refused rename keeps the field open and says why.
    void beginRename (int rowIndex);
    void commitRename();
    void endRename();
    bool isRenaming() const noexcept { return renameField.isVisible(); }
    juce::TextEditor& getRenameField() noexcept { return renameField; }

    // A failed save, rename, delete or favourite write: the notice over the list says what and why
    // (the preset manager's reason).
    void showFailure (const juce::String& what);
    BrowserNotice& getNotice() noexcept { return notice; }

    // What the list area says when no row is shown.
    juce::String getEmptyListText() const;

    // The tooltip of the browser's control that is or holds the component (a row of the list
    // under the mouse), or an empty text.
    juce::String tooltipFor (juce::Component& component);

    std::function<void()> onPresetChanged;
    std::function<void()> onClose;
    // Called by openBrowser before it shows the browser, so the owner can hide its other overlays.
    std::function<void()> onOpening;

    // State and children, for the owner and for tests.
    int getFilter() const noexcept { return filter; }
    bool isSaveMode() const noexcept { return saveMode; }
    const std::vector<PresetRow>& getRows() const noexcept { return rows; }
    SearchTextEditor& getSearchField() noexcept { return searchField; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getSaveToggleButton() noexcept { return saveToggleButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    RowListCanvas& getCanvas() noexcept { return *rowList; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<int> getSearchBounds() const noexcept { return searchBounds; }
    juce::Rectangle<int> getSidebarBounds() const noexcept { return sidebarBounds; }
    juce::Rectangle<int> getCurrentPresetBounds() const noexcept { return currentPresetBounds; }
    juce::Rectangle<int> getSidebarItemBounds (int entry) const noexcept { return sidebarItemBounds[(size_t) entry]; }

private:
    friend class RowListCanvas;

    PresetLibraryView libraryView (const juce::StringArray& userNames) const;
    juce::StringArray userPresetNames() const;
    void clearSearchSilently();
    void layOutSidebarItems();
    void paintSidebar (juce::Graphics& g);
    bool typeIntoSearch (const juce::KeyPress& key);

    TaviAudioProcessor& processor;
    int filter = BrowserFilter::all;
    bool saveMode = false;
    juce::Rectangle<int> panelBounds, searchBounds, nameBounds, sidebarBounds, currentPresetBounds;
    std::array<juce::Rectangle<int>, BrowserFilter::count> sidebarItemBounds {};

    SearchTextEditor searchField;
    juce::TextButton clearButton { "x" };
    juce::TextButton saveToggleButton { "+ SAVE PRESET" };
    juce::TextEditor nameField;
    juce::TextButton saveButton { "SAVE" };
    Theme::TaviIconButton closeButton { "CloseBrowser", Theme::TaviIconButton::close, Theme::accent };
    juce::Viewport viewport;
    std::unique_ptr<RowListCanvas> rowList;
    BrowserNotice notice;
    juce::TextEditor renameField; // a child of the row list, so it scrolls with its row
    juce::String renamedName;     // the user preset being renamed
    std::vector<PresetRow> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviPresetBrowserOverlay)
};

} // namespace Tavi
