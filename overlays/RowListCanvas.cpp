#include "overlays/RowListCanvas.h"

#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemePalette.h"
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
    return (y >= 0.0f && r < (int) browser->rows.size()) ? r : -1;
}

bool TaviPresetBrowserOverlay::RowListCanvas::isOnDeleteCross (int row, float x) const
{
    return browser->rows[(size_t) row].isUser && x >= (float) (getWidth() - 38);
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
    lastPressDeleted = false;

    const auto r = rowAt (event.position.y);
    if (r < 0)
        return;

    auto& processor = browser->processor;
    const auto row = browser->rows[(size_t) r];
    const auto x = event.position.x;

    if (x <= 34.0f)
    {
        processor.presets.toggleFavourite (row.key);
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

    if (isOnDeleteCross (r, x))
    {
        processor.presets.deleteUserPreset (row.name);
        lastPressDeleted = true;
        browser->rebuildRows();
        if (browser->onPresetChanged)
            browser->onPresetChanged();
        return;
    }

    browser->selectRow (r, false);
    browser->grabKeyboardFocus();
}

void TaviPresetBrowserOverlay::RowListCanvas::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (lastPressDeleted)
    {
        lastPressDeleted = false;
        return;
    }

    const auto r = rowAt (event.position.y);
    if (r >= 0 && event.position.x > 34.0f)
        browser->selectRow (r, true);
}

void TaviPresetBrowserOverlay::RowListCanvas::paint (juce::Graphics& g)
{
    const auto& rows = browser->rows;
    if (rows.empty())
        return;

    auto& processor = browser->processor;
    const auto currentKey = processor.presets.getCurrentPresetKey();
    const auto modified = processor.presets.presetModified.load();
    const auto a = (float) getWidth() - 4.0f;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto t = (float) (rowHeight * (int) i + 2);
        const auto current = row.key == currentKey && ! modified;
        const auto hovered = (int) i == hoverRow;
        const auto favourite = processor.presets.isFavourite (row.key);

        if (current)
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

        const auto textWidth = (int) a - 135;
        g.setFont (Theme::uiFont (13.5f, true));
        g.setColour (current ? juce::Colours::white : Theme::textPrimary);
        g.drawFittedText (row.name, 38, (int) t + 5, textWidth, 18, juce::Justification::centredLeft, 1);

        g.setFont (Theme::uiFont (10.5f, false));
        g.setColour (current ? Theme::textPrimary.withAlpha (0.82f) : Theme::textMuted.brighter (0.14f));
        g.drawFittedText (rowSubtitle (row), 38, (int) t + 24, textWidth, 15, juce::Justification::centredLeft, 1);

        if (row.isUser)
        {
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
