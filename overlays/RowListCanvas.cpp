/*
 * Draws the preset rows at a fixed height and turns presses on them into favouriting, renaming,
 * deleting and selecting. The rows belong to the browser overlay; the canvas adds the hovered row,
 * the key of the row armed for deletion and whether the last press deleted. Deleting takes two
 * separate clicks on the delete control: the first arms the row, the second deletes it, and a left
 * press elsewhere disarms. Painting and hit-testing use the same row height and button bounds, so
 * a layout change has to keep both in step.
 */
#include "overlays/RowListCanvas.h"

#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

TaviPresetBrowserOverlay::RowListCanvas::RowListCanvas (TaviPresetBrowserOverlay& owner) : browser (&owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TaviPresetBrowserOverlay::RowListCanvas::~RowListCanvas() = default;

int TaviPresetBrowserOverlay::RowListCanvas::rowAt (float y) const
{
    const auto r = (int) (y / (float) rowHeight);
    // The cast rounds towards zero, so a y slightly above the first row would also give 0; the
    // test on y turns that into -1.
    return (y >= 0.0f && r < (int) browser->rows.size()) ? r : -1;
}

bool TaviPresetBrowserOverlay::RowListCanvas::isArmed (int row) const
{
    // Arming goes by key, not by index, so it stays with the preset when rows move. The caller
    // must pass a valid row index.
    return armedDeleteKey.isNotEmpty() && browser->rows[(size_t) row].isUser && browser->rows[(size_t) row].key == armedDeleteKey;
}

juce::Rectangle<float> TaviPresetBrowserOverlay::RowListCanvas::getDeleteButtonBounds (int row) const
{
    const auto a = (float) getWidth() - 4.0f;
    // At a width of 400 the button spans x 310 to 388, and for row 0 it spans y 13 to 35, centred
    // in the 44-pixel card.
    return { a - 86.0f, (float) (rowHeight * row + 2) + 11.0f, 78.0f, 22.0f };
}

bool TaviPresetBrowserOverlay::RowListCanvas::isOnDeleteControl (int row, juce::Point<float> position) const
{
    if (! browser->rows[(size_t) row].isUser)
        return false;
    // The 38 pixels at the right edge hold the cross. On an armed row the button counts as well,
    // stretched by 11 pixels up and down to the card's full height.
    return position.x >= (float) (getWidth() - 38)
        || (isArmed (row) && getDeleteButtonBounds (row).expanded (0.0f, 11.0f).contains (position));
}

bool TaviPresetBrowserOverlay::RowListCanvas::disarmDelete()
{
    if (armedDeleteKey.isEmpty())
        return false;
    armedDeleteKey.clear();
    repaint();
    return true;
}

void TaviPresetBrowserOverlay::RowListCanvas::mouseMove (const juce::MouseEvent& event)
{
    const auto r = rowAt (event.position.y);
    if (r != hoverRow)
    {
        hoverRow = r;
        repaint();
    }
}

void TaviPresetBrowserOverlay::RowListCanvas::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint();
}

void TaviPresetBrowserOverlay::RowListCanvas::mouseDown (const juce::MouseEvent& event)
{
    // The second press of a double-click that deleted a row would land on the row that moved
    // up under the pointer: it does nothing.
    if (event.getNumberOfClicks() > 1 && lastPressDeleted)
        return;
    // Cleared on each press that gets this far, so the flag speaks only of the latest one.
    lastPressDeleted = false;

    const auto r = rowAt (event.position.y);
    if (r < 0)
    {
        disarmDelete();
        return;
    }

    auto& processor = browser->processor;
    // A copy, so the name and key hold while the calls below change the presets or the list.
    const auto row = browser->rows[(size_t) r];
    const auto x = event.position.x;

    if (event.mods.isPopupMenu())
    {
        // A menu click renames a user row and otherwise does nothing; an armed row stays armed.
        if (row.isUser && ! isOnDeleteControl (r, event.position))
            browser->beginRename (r);
        return;
    }

    if (x <= 34.0f)
    {
        disarmDelete();
        const bool wanted = ! processor.presets.isFavourite (row.key);
        // The result is compared with the state the press asked for, so a toggle that did not take
        // hold is reported.
        if (processor.presets.toggleFavourite (row.key) != wanted)
            browser->showFailure ("Favorite not changed");
        // Among the favourites the press can change which rows belong, so the list is rebuilt;
        // elsewhere a repaint shows the new heart.
        if (browser->filter == BrowserFilter::favourites)
            browser->rebuildRows();
        else
        {
            repaint();
            browser->repaint();
        }
        if (browser->onPresetChanged)
            browser->onPresetChanged();
        return;
    }

    if (isOnDeleteControl (r, event.position))
    {
        if (! isArmed (r))
        {
            armedDeleteKey = row.key;
            repaint();
            return;
        }
        // The second press of the double-click that armed the row is no confirmation.
        if (event.getNumberOfClicks() > 1)
            return;

        // Cleared before the delete, so a row whose delete fails has to be armed again.
        armedDeleteKey.clear();
        if (! processor.presets.deleteUserPreset (row.name))
            browser->showFailure ("Not deleted");
        // Read by mouseDown and mouseDoubleClick, which both ignore the rest of this double-click.
        lastPressDeleted = true;
        browser->rebuildRows();
        if (browser->onPresetChanged)
            browser->onPresetChanged();
        return;
    }

    disarmDelete();
    browser->selectRow (r, false);
    browser->grabKeyboardFocus();
}

void TaviPresetBrowserOverlay::RowListCanvas::mouseDoubleClick (const juce::MouseEvent& event)
{
    // mouseDown returned early and left the flag set, so the double-click ends here and the flag
    // is cleared.
    if (lastPressDeleted)
    {
        lastPressDeleted = false;
        return;
    }

    const auto r = rowAt (event.position.y);
    if (r >= 0 && event.position.x > 34.0f && ! isOnDeleteControl (r, event.position))
        browser->selectRow (r, true);
}

void TaviPresetBrowserOverlay::RowListCanvas::paint (juce::Graphics& g)
{
    const auto& rows = browser->rows;
    if (rows.empty())
        return;

    auto& processor = browser->processor;
    // Read once, so every row in this paint is compared with the same key and modified flag.
    const auto currentKey = processor.presets.getCurrentPresetKey();
    const auto modified = processor.presets.presetModified.load();
    const auto a = (float) getWidth() - 4.0f;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto t = (float) (rowHeight * (int) i + 2);
        // Once the loaded preset is modified, its row loses the highlight.
        const auto current = row.key == currentKey && ! modified;
        const auto hovered = (int) i == hoverRow;
        const auto favourite = processor.presets.isFavourite (row.key);
        const auto armed = isArmed ((int) i);

        // Armed wins over current and current over hovered; a row in none of these states gets the
        // divider.
        if (armed)
        {
            g.setColour (Theme::warning.withAlpha (0.12f));
            g.fillRoundedRectangle (2.0f, t, a, 44.0f, 8.0f);
            g.setColour (Theme::warning.withAlpha (0.6f));
            g.drawRoundedRectangle (2.5f, t + 0.5f, a - 1.0f, 43.0f, 8.0f, 1.0f);
        }
        else if (current)
        {
            g.setColour (Theme::accent.withAlpha (0.36f));
            g.fillRoundedRectangle (2.0f, t, a, 44.0f, 8.0f);
            g.setColour (Theme::accentBright.withAlpha (0.75f));
            g.drawRoundedRectangle (2.5f, t + 0.5f, a - 1.0f, 43.0f, 8.0f, 1.0f);
            g.setColour (Theme::accentBright);
            g.fillRoundedRectangle (3.5f, t + 7.0f, 3.0f, 30.0f, 1.5f);
        }
        else if (hovered)
        {
            g.setColour (Theme::rowHover);
            g.fillRoundedRectangle (2.0f, t, a, 44.0f, 8.0f);
        }
        else
        {
            g.setColour (Theme::rowDivider);
            g.fillRect (12.0f, (float) (int) (t + 45.5f), a - 8.0f - 12.0f, 1.0f);
        }

        Theme::drawHeart (g, { 13.0f, t + 15.0f, 14.0f, 14.0f },
                          favourite ? Theme::redStrong : (hovered ? Theme::textMuted : Theme::textDisabled.brighter (0.15f)),
                          favourite);

        // Text starts at x 38, so it ends at a - 97, just left of the badge at a - 94 and the
        // DELETE button at a - 86.
        const auto textWidth = (int) a - 135;
        if (browser->isRenaming() && row.isUser && row.name == browser->renamedName)
        {
            // The name field sits here; this is its inset.
            Theme::drawInsetField (g, browser->renameField.getBounds().toFloat().expanded (2.0f, 1.0f), 6.0f, true,
                                   Theme::accentBright);
        }
        else
        {
            g.setFont (Theme::uiFont (13.5f, true));
            g.setColour (current ? juce::Colours::white : Theme::textPrimary);
            g.drawFittedText (row.name, 38, (int) t + 5, textWidth, 18, juce::Justification::centredLeft, 1);
        }

        g.setFont (Theme::uiFont (10.5f, armed));
        g.setColour (armed ? Theme::warning : (current ? Theme::textPrimary.withAlpha (0.82f) : Theme::textMuted.brighter (0.14f)));
        g.drawFittedText (armed ? juce::String ("Delete this preset? Click DELETE to remove it, Esc keeps it.") : rowSubtitle (row),
                          38, (int) t + 24, textWidth, 15, juce::Justification::centredLeft, 1);

        if (armed)
        {
            const auto button = getDeleteButtonBounds ((int) i);
            g.setColour (Theme::warning);
            g.fillRoundedRectangle (button, 6.0f);
            g.setFont (Theme::uiFont (10.5f, true).withExtraKerningFactor (0.06f));
            g.setColour (Theme::bgAbyss);
            g.drawText ("DELETE", button, juce::Justification::centred, false);
        }
        else if (row.isUser)
        {
            // The cross spans a - 24 to a - 16, inside the right-hand strip that isOnDeleteControl
            // tests: at a width of 400, x 372 to 380 in a strip from 362.
            g.setColour (hovered ? Theme::redStrong : Theme::textMuted);
            g.drawLine (a - 24.0f, t + 18.0f, a - 16.0f, t + 26.0f, 1.45f);
            g.drawLine (a - 16.0f, t + 18.0f, a - 24.0f, t + 26.0f, 1.45f);
        }
        else
        {
            g.setFont (Theme::monoFont (9.5f, true));
            g.setColour (current ? Theme::accentBright : Theme::textMuted.brighter (0.08f));
            g.drawText (row.badge, (int) a - 94, (int) t, 84, 44, juce::Justification::centredRight, false);
        }
    }
}

} // namespace Tavi
