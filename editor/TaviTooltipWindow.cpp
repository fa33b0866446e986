/*
 * Chooses a tooltip's text and styles it line by line. The text comes from the owner's callback
 * first and from the component itself second, while the layout function turns such text into
 * title, body and MIDI lines.
 */
#include "editor/TaviTooltipWindow.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"

namespace Tavi::Theme
{

TaviTooltipWindow::TaviTooltipWindow (juce::Component& parent, int delayMs) : juce::TooltipWindow (&parent, delayMs)
{
    setOpaque (false); // rounded corners over the window
}

juce::String TaviTooltipWindow::getTipFor (juce::Component& component)
{
    // An unset callback and an empty answer both fall through to the component's own tooltip.
    if (tipFor)
        if (auto text = tipFor (component); text.isNotEmpty())
            return text;
    return juce::TooltipWindow::getTipFor (component);
}

juce::TextLayout layOutTooltip (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Splitting dropped the line breaks, so each line but the last gets one back.
        const auto line = lines[i] + (i + 1 < lines.size() ? "\n" : "");
        if (i == 0)
            s.append (line, uiFont (11.5f, true), textPrimary);
        else if (lines[i].startsWith ("MIDI"))
            s.append (line, uiFont (10.5f, true), accentBright);
        else
            s.append (line, uiFont (11.0f), textSecondary);
    }

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, tooltipMaxWidth);
    return layout;
}

} // namespace Tavi::Theme
