/*
 * Lays a veil over the editor while map mode is active and turns clicks on controls into MIDI
 * learn requests. The controls come from the getTargets callback, and the mappings and learn state
 * live in the mapping table, so both mouse handling and painting combine the two afresh. A plain
 * click arms or disarms learning, a popup click opens a menu whose result comes back through
 * applyMenuResult, and keys remove a mapping or leave the overlay. Changes to the table made here
 * are followed by a repaint and, in most paths, by onChanged.
 */
#include "overlays/TaviMidiMapOverlay.h"

#include "overlays/MidiBindingText.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"
#include "editor/ThemedMenu.h"

#include <cmath>

namespace Tavi
{

TaviMidiMapOverlay::TaviMidiMapOverlay (MidiMappingTable& t) : table (t)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TaviMidiMapOverlay::~TaviMidiMapOverlay() = default;

// Returns a copy of the first active entry for the target, or nothing. Inactive entries are
// skipped even if their kind and sub match.
std::optional<MidiMapping> TaviMidiMapOverlay::entryFor (const MidiMappingTable::Entries& entries, int kind, int sub)
{
    for (const auto& e : entries)
        if (e.active && e.kind == kind && e.sub == sub)
            return e;
    return std::nullopt;
}

void TaviMidiMapOverlay::notifyChanged()
{
    if (onChanged)
        onChanged();
}

//==============================================================================
bool TaviMidiMapOverlay::hitTest (int x, int y)
{
    // Returning false lets the mouse reach the components underneath, so the overlay blocks the
    // editor only while map mode is active.
    if (! isVisible() || ! table.mapModeActive.load())
        return false;
    // These areas stay usable under the veil; they are compared in the overlay's own coordinates.
    if (getPassThroughAreas)
        for (const auto& area : getPassThroughAreas())
            if (area.contains (x, y))
                return false;
    return true;
}

void TaviMidiMapOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! getTargets)
        return;

    // Kept in a local because hit points into it until the end of the method.
    const auto targets = getTargets();
    const TargetItem* hit = nullptr;
    for (const auto& t : targets)
    {
        if (t.area.contains (event.position))
        {
            // Where targets overlap, the first in the list wins.
            hit = &t;
            break;
        }
    }

    // A click beside the targets cancels a pending learn.
    if (hit == nullptr)
    {
        table.disarmLearn();
        repaint();
        return;
    }

    // Tested before the learn toggle, so opening the menu does not arm the target.
    if (event.mods.isPopupMenu())
    {
        showContextMenu (*hit);
        return;
    }

    // A second click on the target that is being learned cancels it; a click on another target
    // moves the learning there. The armed flag is tested as well, so a matching learnTarget alone
    // does not count.
    if (table.learnArmed.load() && table.getView().learnTarget == MidiTarget { hit->kind, hit->sub })
        table.disarmLearn();
    else
        table.armLearn (hit->kind, hit->sub);

    repaint();
    notifyChanged();
}

//==============================================================================
juce::PopupMenu TaviMidiMapOverlay::buildContextMenu (const TargetItem& target, const MidiMappingTable::Entries& entries)
{
    const auto entry = entryFor (entries, target.kind, target.sub);

    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI Map: " + target.label);

    // Shown for information: the line is disabled and ticked, so it cannot be chosen.
    if (entry.has_value())
        menu.addItem (assignedItem, "Assigned: " + midiBindingDescription (*entry), false, true);

    menu.addItem (learnItem, entry.has_value() ? "Re-Learn MIDI Control..." : "Learn MIDI Control...");

    if (entry.has_value())
    {
        // Only value kinds offer the inversion; the tick shows its present state.
        if (isValueKind (target.kind))
            menu.addItem (invertItem, "Invert MIDI Range", true, entry->invert);
        menu.addSeparator();
        menu.addItem (removeItem, "Remove MIDI Mapping");
    }

    // Looks at the whole table, so clearing everything is offered on an unmapped target too, as
    // long as some mapping is active.
    const auto anyActive = std::any_of (entries.begin(), entries.end(), [] (const MidiMapping& e) { return e.active; });
    if (anyActive)
    {
        menu.addSeparator();
        menu.addItem (clearAllItem, "Clear All MIDI Mappings");
    }
    return menu;
}

void TaviMidiMapOverlay::showContextMenu (const TargetItem& target)
{
    auto menu = buildContextMenu (target, table.getView().entries);
    const auto screenArea = localAreaToGlobal (target.area.toNearestInt());
    auto options = juce::PopupMenu::Options().withTargetScreenArea (screenArea).withParentComponent (getParentComponent());

    // The result arrives through a callback, by which time the overlay may be gone; the
    // SafePointer then gives null and the result is dropped.
    juce::Component::SafePointer<TaviMidiMapOverlay> safeThis (this);
    // Copied by value because target refers into mouseDown's local list, which may no longer exist
    // when the callback runs.
    const auto kind = target.kind, sub = target.sub;
    Theme::showThemedMenu (std::move (menu), *this, options,
                           [safeThis, kind, sub] (int result)
                           {
                               if (auto* overlay = safeThis.getComponent())
                                   overlay->applyMenuResult (result, kind, sub);
                           });
}

// A result without a case, such as the 0 JUCE gives for a dismissed menu, leaves the table alone
// but still repaints and notifies.
void TaviMidiMapOverlay::applyMenuResult (int result, int kind, int sub)
{
    switch (result)
    {
        case learnItem: table.armLearn (kind, sub); break;
        case invertItem: table.toggleInvertFor (kind, sub); break;
        case removeItem: table.removeMappingsFor (kind, sub); break;
        case clearAllItem: table.clearAllMappings(); break;
        default: break;
    }
    repaint();
    notifyChanged();
}

//==============================================================================
bool TaviMidiMapOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
    {
        // Learning is cancelled before hiding, so it does not stay pending behind a closed
        // overlay.
        table.cancelLearn();
        setVisible (false);
        notifyChanged();
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        const auto shown = table.getView().shownTarget;
        // Kind 0 counts as no target here. The key is still consumed, so it does not travel on to
        // a parent component.
        if (shown.kind == 0)
            return true;
        table.removeMappingsFor (shown.kind, shown.sub);
        repaint();
        notifyChanged();
        return true;
    }

    return false;
}

//==============================================================================
void TaviMidiMapOverlay::paint (juce::Graphics& g)
{
    if (! table.mapModeActive.load() || ! getTargets)
        return;

    g.fillAll (Theme::midiMapVeil);

    // A pulse between 0 and 1 taken from the clock, with a period of about 1257 ms (2 pi / 0.005).
    // Only learning targets use it.
    const auto p = 0.5f + 0.5f * std::sin (0.005f * (float) juce::Time::getMillisecondCounter());
    // Taken once per paint, so all targets are drawn from the same table state; entries refers
    // into this copy.
    const auto view = table.getView();
    const auto& entries = view.entries;
    const auto shown = view.shownTarget;
    const auto learnTarget = view.learnTarget;
    const auto armed = table.learnArmed.load();

    for (const auto& t : getTargets())
    {
        const auto r = t.area;
        // Targets under 8 pixels in either direction get no frame and no badge.
        if (r.getWidth() < 8.0f || r.getHeight() < 8.0f)
            continue;

        const MidiTarget target { t.kind, t.sub };
        const auto entry = entryFor (entries, t.kind, t.sub);
        const auto mapped = entry.has_value();
        const auto selected = shown == target;
        const auto learning = armed && learnTarget == target;

        juce::Colour base;
        float fillAlpha, outlineAlpha, thickness;
        // The order sets the priority: learning, then selected, then mapped, then unmapped. A
        // mapped target that is being learned therefore shows violet instead of cyan.
        if (learning)
        {
            base = Theme::violet.brighter (0.32f);
            // Over one pulse the fill runs from 0.26 to 0.40 and the outline from 0.86 to 1.0, so
            // neither alpha passes 1.
            fillAlpha = 0.26f + 0.14f * p;
            outlineAlpha = 0.86f + 0.14f * p;
            thickness = 1.8f;
        }
        else if (selected)
        {
            base = mapped ? Theme::cyan : Theme::violet;
            fillAlpha = 0.24f;
            outlineAlpha = 0.95f;
            thickness = 1.8f;
        }
        else if (mapped)
        {
            base = Theme::cyan;
            fillAlpha = 0.17f;
            outlineAlpha = 0.8f;
            thickness = 1.15f;
        }
        else
        {
            base = Theme::violet;
            fillAlpha = 0.11f;
            outlineAlpha = 0.48f;
            thickness = 1.15f;
        }

        g.setColour (base.withAlpha (fillAlpha));
        g.fillRoundedRectangle (r, t.cornerRadius);
        g.setColour (base.withAlpha (outlineAlpha));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, t.cornerRadius,
                                thickness);

        if (selected || learning)
        {
            g.setColour (juce::Colours::white.withAlpha (learning ? 0.65f + 0.35f * p : 0.92f));
            // The corner marks sit one pixel outside the target on all sides.
            const auto x0 = r.getX() - 1.0f, y0 = r.getY() - 1.0f;
            const auto x1 = x0 + r.getWidth() + 2.0f, y1 = y0 + r.getHeight() + 2.0f;
            // At most a quarter of each side, so two marks on one side cannot meet: a target of 20
            // by 16 gets min(6, 5, 4) = 4.
            const auto len = juce::jmin (6.0f, r.getWidth() / 4.0f, r.getHeight() / 4.0f);
            const auto line = [&g] (float ax, float ay, float bx, float by) { g.drawLine (ax, ay, bx, by, 1.7f); };
            line (x0, y0, x0 + len, y0);
            line (x0, y0, x0, y0 + len);
            line (x1, y0, x1 - len, y0);
            line (x1, y0, x1, y0 + len);
            line (x0, y1, x0 + len, y1);
            line (x0, y1, x0, y1 - len);
            line (x1, y1, x1 - len, y1);
            line (x1, y1, x1, y1 - len);
        }

        // An empty badge text leaves just the frame.
        const auto badge = midiTargetBadge (t.kind, t.compact, learning, entry);
        if (badge.isEmpty())
            continue;

        // The width is estimated from the character count instead of measured. Five characters
        // give 5 * 5.9 + 10 = 39.5, which a target 30 wide cuts to 28; two compact ones give 20.8,
        // raised to 24.
        const auto estimate = (float) badge.length() * (t.compact ? 5.4f : 5.9f) + 10.0f;
        const auto bw = estimate < 24.0f ? 24.0f : juce::jmin (r.getWidth() - 2.0f, estimate);
        auto bh = t.compact ? 13.0f : 15.0f;
        juce::Rectangle<float> box;
        // From 34 pixels of height the badge goes to the top right corner, leaving the middle of
        // the control visible. Lower targets get it centred and at least 2 pixels shorter than
        // themselves: a height of 14 cuts 15 to 12.
        if (r.getHeight() >= 34.0f)
            box = { r.getX() + r.getWidth() - bw - 2.5f, r.getY() + 2.5f, bw, bh };
        else
        {
            bh = juce::jmin (r.getHeight() - 2.0f, bh);
            box = juce::Rectangle<float> (bw, bh).withCentre (r.getCentre());
        }

        g.setColour (Theme::midiBadge);
        g.fillRoundedRectangle (box, 3.5f);
        g.setColour (learning ? Theme::violet.brighter (0.35f) : (mapped ? Theme::cyan : Theme::violet));
        g.drawRoundedRectangle (box.getX() + 0.4f, box.getY() + 0.4f, box.getWidth() - 0.8f, box.getHeight() - 0.8f, 3.5f, 1.0f);
        g.setFont (Theme::uiFont (t.compact ? 8.2f : 8.8f, true));
        g.setColour (learning ? juce::Colours::white : (mapped ? Theme::cyan.brighter (0.35f) : Theme::textPrimary));
        g.drawText (badge, box, juce::Justification::centred, false);
    }

    // Drawn last so that it lies above the frames and badges.
    paintHint (g);
}

juce::String TaviMidiMapOverlay::getHintText() const
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // If the learn target is not among the present targets there is no label to name, and the
    // general hint below is used.
    if (table.learnArmed.load() && getTargets)
        for (const auto& t : getTargets())
            if (table.getLearnTarget() == MidiTarget { t.kind, t.sub })
                return "Move a MIDI control to bind " + t.label + dot + "click it again to cancel";
    return "Click a control, then move a MIDI control to bind it" + dot + "Esc to exit";
}

void TaviMidiMapOverlay::paintHint (juce::Graphics& g) const
{
    // An empty area means no hint.
    if (hintArea.isEmpty())
        return;

    const auto font = Theme::uiFont (11.0f, true);
    const auto text = getHintText();
    // The text width is rounded up and gets 28 pixels of padding, limited to the hint area: 200.3
    // becomes 201 + 28 = 229.
    const auto width = juce::jmin ((float) hintArea.getWidth(), std::ceil (font.getStringWidthFloat (text)) + 28.0f);
    const auto box = juce::Rectangle<float> (width, (float) hintArea.getHeight()).withCentre (hintArea.toFloat().getCentre());

    g.setColour (Theme::midiBadge);
    g.fillRoundedRectangle (box, box.getHeight() / 2.0f);
    g.setColour (Theme::violet.withAlpha (0.7f));
    g.drawRoundedRectangle (box.reduced (0.5f), box.getHeight() / 2.0f, 1.0f);
    g.setFont (font);
    g.setColour (Theme::textPrimary);
    // Takes 12 pixels off each end, less than the padding, so unlimited text fits. If the box was
    // limited, the text may be squeezed to 0.8 of its width.
    g.drawFittedText (text, box.reduced (12.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

} // namespace Tavi
