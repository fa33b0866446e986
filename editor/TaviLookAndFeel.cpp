/*
 * Gives JUCE's stock widgets the theme's look: buttons, combo boxes, popup menus, tooltips and
 * rotary sliders. The constructor loads the palette into JUCE's colour table, and the drawing
 * methods take most of their colours straight from the palette. Buttons and combo boxes share
 * drawSoftButton for their surface. Menus are a rounded body inside a see-through margin, so the
 * background insets, the border size, the item insets and the ideal item width depend on one
 * another. Menus are also placed inside the editor where one can be found. Tooltips are measured
 * and drawn from the same layout.
 */
#include "editor/TaviLookAndFeel.h"
#include "editor/EditorAncestor.h"
#include "editor/KnobGraphic.h"
#include "editor/TaviTooltipWindow.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemedMenu.h"
#include "melatonin/MelatoninShadows.h"

#include <cmath>

namespace Tavi::Theme
{

TaviLookAndFeel::TaviLookAndFeel()
{
    // Setting the scheme resets JUCE's whole colour table from it, so it has to come before the
    // individual colours below.
    setColourScheme ({ bgBase, surface, surface, outline, textPrimary, surfaceRaised, textPrimary, accent, textSecondary });

    setColour (juce::ResizableWindow::backgroundColourId, bgBase);
    // The body is painted by drawPopupMenuBackground; an opaque colour here would suit a menu
    // filling its whole rectangle, not one with rounded corners and a shadow.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::textColourId, textSecondary);
    setColour (juce::PopupMenu::headerTextColourId, textMuted);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, surfaceHover);
    setColour (juce::PopupMenu::highlightedTextColourId, textPrimary);
    setColour (juce::ComboBox::backgroundColourId, comboBackground);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::ComboBox::textColourId, textPrimary);
    setColour (juce::ComboBox::arrowColourId, textMuted);
    setColour (juce::TextButton::buttonColourId, textButtonBackground);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, textSecondary);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    // Selected text in every field: the scheme's default (the default fill at 40 %) is
    // invisible on the dark fields.
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.55f));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
}

juce::Colour TaviLookAndFeel::buttonAccent (const juce::Button& button)
{
    // Looks on the button, then up through its parents, and ends at this look-and-feel, where the
    // constructor set the accent. A panel can thus tint the buttons inside it, and a fully
    // transparent colour means the plain accent.
    const auto colour = button.findColour (juce::TextButton::buttonOnColourId, true);
    return colour.isTransparent() ? accent : colour;
}

//==============================================================================
void TaviLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // The background colour JUCE passes in is ignored: the tint comes from buttonAccent, and a
    // toggled-on button is drawn as if pressed.
    drawSoftButton (g, button.getLocalBounds().toFloat().reduced (1.0f), down || button.getToggleState(),
                    highlighted, buttonAccent (button), 6.5f, button.isEnabled());
}

void TaviLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // The order sets the precedence: disabled beats pressed or on, which beats hover.
    juce::Colour colour;
    if (! button.isEnabled())
        colour = textDisabled;
    else if (down || button.getToggleState())
        colour = juce::Colours::white;
    else if (highlighted)
        colour = textPrimary;
    else
        colour = textMuted.brighter (0.2f);

    g.setFont (buttonTextFont (button.getButtonText(), button.getWidth()));
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

juce::Font TaviLookAndFeel::buttonTextFont (const juce::String& text, int buttonWidth)
{
    // Narrowed, never below 70 %, when the text would come closer than the margin to the edges.
    constexpr float margin = 5.0f;
    const auto font = uiFont (10.2f, true).withExtraKerningFactor (0.05f);
    // A 60 px button leaves 50 px of room, so text 62.5 px wide is drawn at 0.8 of its width. Text
    // 100 px wide would need 0.5 but stops at 0.7 and still overruns.
    const auto room = (float) buttonWidth - 2.0f * margin;
    const auto width = font.getStringWidthFloat (text);
    // Below 10 px of button width the room is negative, and the second test then keeps empty text
    // from dividing by zero.
    return width <= room || width <= 0.0f ? font : font.withHorizontalScale (std::max (0.7f, room / width));
}

//==============================================================================
void TaviLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}
// Like the background hook above, this is left empty, so a text field shows no fill or frame of
// its own; whatever surrounds it has to paint them.
void TaviLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void TaviLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                    juce::ComboBox& box)
{
    // The box keeps its pressed look for as long as its list is open.
    const bool active = isButtonDown || box.isPopupActive();
    // Children are included because the label covers most of the box and takes the hover there.
    const bool hovered = box.isMouseOver (true);
    const auto w = (float) width, h = (float) height;

    drawSoftButton (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, active, hovered, accent, 6.5f, box.isEnabled());

    const float ax = w - 11.5f;
    juce::Path arrow;
    arrow.addTriangle (ax - 2.6f, h / 2.0f - 1.4f, ax + 2.6f, h / 2.0f - 1.4f, ax, h / 2.0f + 2.2f);
    g.setColour (active || hovered ? textPrimary : textMuted);
    g.fillPath (arrow);
}

juce::Font TaviLookAndFeel::getComboBoxFont (juce::ComboBox&) { return uiFont (10.5f, true); }

void TaviLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label runs from 8 to the width - 14, about where the arrow's left corner begins. A
    // change to the arrow's place in drawComboBox needs one here; the minimum of 10 keeps a very
    // narrow box from getting a negative width.
    label.setBounds (8, 1, std::max (10, box.getWidth() - 22), box.getHeight() - 2);
    label.setFont (uiFont (10.5f, true).withExtraKerningFactor (0.02f));
}

juce::PopupMenu::Options TaviLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
    // With the editor as parent the list opens as a component inside it and not as a separate
    // desktop window. A box outside any editor keeps the base class's options.
    if (auto* editor = findEditorAncestor (box))
        return options.withParentComponent (editor);
    return options;
}

//==============================================================================
void TaviLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The margins are 7 px at each side, 5 above and 8 below, with more below because the shadows
    // fall downwards. A 200 by 100 window gives a body from (7, 5) to (193, 92).
    const float bw = (float) width - 14.0f, bh = (float) height - 13.0f;
    // Too little would remain for the 11 px corners, so nothing is painted.
    if (bw < 10.0f || bh < 10.0f)
        return;

    juce::Path body;
    body.addRoundedRectangle (7.0f, 5.0f, bw, bh, 11.0f);

    // A wide soft shadow 4 px down and a tight one 1 px down, both rendered before the fill so
    // that the body covers their middle.
    melatonin::DropShadow shadow { { menuShadow, 8, { 0, 4 }, 0 },
                                   { menuShadowNear, 2, { 0, 1 }, 0 } };
    shadow.render (g, body);

    g.setGradientFill (juce::ColourGradient::vertical (menuTop, 5.0f, menuBottom, 5.0f + bh));
    g.fillPath (body);

    g.setColour (menuRim);
    g.drawRoundedRectangle (7.2f, 5.2f, bw - 0.4f, bh - 0.4f, 11.0f, 1.0f);
    // A second line just inside the rim, with a smaller corner radius so that the two curves stay
    // parallel.
    g.setColour (menuLight);
    g.drawRoundedRectangle (8.0f, 6.0f, bw - 2.0f, bh - 2.0f, 10.2f, 0.9f);
}

void TaviLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options&)
{
    // The overloads that take options pass on to the plain ones, so each look is defined once
    // whichever of the two JUCE calls.
    drawPopupMenuBackground (g, width, height);
}

void TaviLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (menuSeparator);
        g.drawHorizontalLine (area.getY() + area.getHeight() / 2, (float) area.getX() + 18.0f, (float) area.getRight() - 18.0f);
        return;
    }

    // The row's highlight is inset 12 px at each side, which keeps it clear of the body's edges.
    // The clamps hold for rows smaller than the insets.
    const juce::Rectangle<float> r ((float) area.getX() + 12.0f, (float) area.getY() + 1.5f,
                                    std::max (0.0f, (float) area.getWidth() - 24.0f),
                                    std::max (0.0f, (float) area.getHeight() - 3.0f));
    // Opacity for the row's contents, so a disabled item fades as a whole.
    const float t = isActive ? 1.0f : 0.36f;

    // Highlight wins over the tick's fill; a disabled row under the mouse gets no highlight but
    // keeps its tick fill.
    if (isHighlighted && isActive)
    {
        g.setColour (accent.withAlpha (0.28f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (accentBright.withAlpha (0.45f));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 6.0f, 0.85f);
    }
    else if (isTicked)
    {
        g.setColour (accent.withAlpha (0.14f));
        g.fillRoundedRectangle (r, 6.0f);
    }

    // Centre of the marker column, which holds the icon or else the tick's dot. Text starts 23 px
    // into the row with or without a marker, so the labels line up. A ticked item with an icon
    // still shows its tick through the fill and the heavier text.
    const float mx = r.getX() + 11.5f, my = r.getCentreY();
    if (icon != nullptr)
    {
        icon->drawWithin (g, { mx - 6.0f, my - 6.0f, 12.0f, 12.0f }, juce::RectanglePlacement::centred, t);
    }
    else if (isTicked)
    {
        g.setColour (accentBright.withAlpha (0.32f * t));
        g.fillEllipse (mx - 4.5f, my - 4.5f, 9.0f, 9.0f);
        g.setColour (accentBright.withAlpha (t));
        g.fillEllipse (mx - 2.3f, my - 2.3f, 4.6f, 4.6f);
    }

    // The right end of the free space, moved left as the chevron and the shortcut take their
    // share; the text gets what is left. In an area 200 px wide starting at 0 it begins at 178, a
    // chevron makes it 164, and a 20 px shortcut takes 32 + 8 and leaves 124. The text starts at
    // 35, so it has 89 px.
    float re = r.getRight() - 10.0f;
    if (hasSubMenu)
    {
        juce::Path chevron;
        chevron.startNewSubPath (re - 7.0f, my - 3.5f);
        chevron.lineTo (re - 2.8f, my);
        chevron.lineTo (re - 7.0f, my + 3.5f);
        g.setColour ((isHighlighted ? textPrimary : textMuted).withAlpha (t));
        g.strokePath (chevron, { 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        re -= 14.0f;
    }

    if (shortcutKeyText.isNotEmpty())
    {
        const auto badgeFont = uiFont (8.8f, true);
        const float bw = std::ceil (badgeFont.getStringWidthFloat (shortcutKeyText)) + 12.0f;
        re -= bw;
        const juce::Rectangle<float> badge (re, my - 8.0f, bw, 16.0f);

        g.setColour (shortcutBadge.withAlpha (t));
        g.fillRoundedRectangle (badge, 4.0f);
        g.setColour (shortcutBadgeEdge.withAlpha (t));
        g.drawRoundedRectangle (re + 0.4f, my - 7.6f, std::max (0.0f, bw - 0.8f), 15.2f, 4.0f, 0.8f);
        g.setFont (badgeFont);
        g.setColour (textMuted.withAlpha (t));
        g.drawText (shortcutKeyText, badge, juce::Justification::centred, false);
        re -= 8.0f;
    }

    // An item's own colour overrides the state colours, though its alpha is replaced by the row's
    // fade.
    const auto colour = textColour != nullptr ? *textColour
                                              : (isTicked || (isHighlighted && isActive) ? textPrimary : textSecondary);
    g.setColour (colour.withAlpha (t));
    g.setFont (uiFont (11.4f, isTicked));
    const float textX = r.getX() + 23.0f;
    // The text keeps at least 20 px even if the chevron and shortcut have used up the row.
    g.drawFittedText (text, (int) textX, (int) r.getY(), (int) std::max (20.0f, re - textX), (int) r.getHeight(),
                      juce::Justification::centredLeft, 1, 0.0f);
}

void TaviLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                                    const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    // A default-constructed colour stands for none set, which drawPopupMenuItem expects as null.
    const auto* colour = item.colour != juce::Colour() ? &item.colour : nullptr;
    // An item with its own ID and an empty submenu gets no chevron; with ID 0 the submenu counts
    // even when empty.
    const bool hasSubMenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);
    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked, hasSubMenu, item.text,
                       item.shortcutKeyDescription, item.image.get(), colour);
}

void TaviLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (uiFont (8.8f, true).withExtraKerningFactor (0.12f));
    g.setColour (accentBright.withAlpha (0.78f));
    // Headers start 21 px in, to the left of the items' text at 35, which sets them off as titles.
    g.drawFittedText (sectionName.toUpperCase(), area.getX() + 21, area.getY() + 2,
                      std::max (0, area.getWidth() - 30) - 12, std::max (0, area.getHeight() - 4),
                      juce::Justification::centredLeft, 1);
}

void TaviLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    drawPopupMenuSectionHeader (g, area, sectionName);
}

juce::Font TaviLookAndFeel::getPopupMenuFont() { return uiFont (11.6f); }

void TaviLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 60;
        idealHeight = 9;
        return;
    }

    // Raises a given height to at least 25; zero or less means no standard height was given, and
    // 26 is used.
    idealHeight = standardMenuItemHeight > 0 ? std::max (standardMenuItemHeight, 25) : 26;
    // drawPopupMenuItem spends 57 px around plain text: 35 on the left and 22 on the right. The 64
    // added here leaves 7 spare, so 150 px of text asks for 214. Text of 116 px or less gets the
    // minimum of 180. Changes to the insets there must be matched here.
    idealWidth = std::max (180, (int) std::ceil (uiFont (11.6f).getStringWidthFloat (text)) + 64);
}

void TaviLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                                            const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

// The margin and the rounded corners must let what lies behind show through; an opaque window
// would promise to fill them.
void TaviLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow) { newWindow.setOpaque (false); }

juce::Component* TaviLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent set by the caller, such as the one from getOptionsForComboBoxPopupMenu, takes
    // precedence over the search below.
    if (auto* parent = options.getParentComponent())
        return parent;
    // The target is tried before the focused component, which serves menus opened with no target
    // or with one outside the editor.
    for (auto* c : { options.getTargetComponent(), juce::Component::getCurrentlyFocusedComponent() })
        if (auto* editor = findEditorOf (c))
            return editor;
    // Outside the editor (the Standalone's own Options menu): inside the target's window, or the
    // active one, where the rounded, shadowed body needs no compositing window manager.
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    // This can be null when no window is active, and the menu then opens on the desktop in its own
    // window.
    return juce::TopLevelWindow::getActiveTopLevelWindow();
}

// Must exceed the body's margins in drawPopupMenuBackground, or items would spill past the body:
// 12 leaves 5 px inside at the sides, 7 above and 4 below.
int TaviLookAndFeel::getPopupMenuBorderSize() { return 12; }
int TaviLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) { return getPopupMenuBorderSize(); }

// JUCE draws this frame over menus placed inside another component; left empty, it adds no square
// border around the rounded body.
void TaviLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

//==============================================================================
juce::Rectangle<int> TaviLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The same layout function is used again in drawTooltip, so the measured size matches the
    // drawn text. Rounding up keeps a fraction of a pixel from cutting it off.
    const auto layout = layOutTooltip (tipText);
    const int w = (int) std::ceil (layout.getWidth() + 2.0f * tooltipPaddingX);
    const int h = (int) std::ceil (layout.getHeight() + 2.0f * tooltipPaddingY);
    // The tip opens towards the middle of the area. With the area 800 px wide and the pointer at
    // 600, a 150 px tip starts at 600 - 162 = 438 and ends 12 px short of the pointer; in the left
    // half it starts 18 px to the right.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 18;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 8) : screenPos.y + 18;
    // Very long tips can still cross an edge after the choice of side, so the result is moved or
    // cut to fit the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TaviLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto r = juce::Rectangle<float> ((float) width, (float) height);
    g.setGradientFill (juce::ColourGradient::vertical (menuTop, 0.0f, menuBottom, (float) height));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (menuRim);
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
    g.setColour (menuLight);
    g.drawRoundedRectangle (r.reduced (1.5f), 6.0f, 0.9f);

    // Takes off the same padding that getTooltipBounds added, which gives the text the space it
    // was measured for.
    layOutTooltip (text).draw (g, r.reduced (tooltipPaddingX, tooltipPaddingY));
}

//==============================================================================
void TaviLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider& slider)
{
    // JUCE's start and end angles are ignored, so a slider's own rotary settings do not change the
    // drawing. Hover, press and enabled are the states TaviKnob's slider puts in its cache key;
    // using another state here means adding it there too.
    drawKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(), sliderPos, slider.isMouseOver (false),
              slider.isMouseButtonDown (false), slider.isEnabled() ? 1.0f : 0.42f);
}

} // namespace Tavi::Theme
