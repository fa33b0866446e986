/*
 * Binds a rotary slider to one parameter and paints the label, value, badges and modulation ring
 * around it. User edits travel from the slider through the attachment to the parameter;
 * followParameter covers the other direction when the parameter changed without a notification.
 * setLfoDisplay stores the LFO and host offsets, from which getLfoArc derives the ring each time
 * it is needed, for painting and for working out the smallest area to repaint. Badges are painted
 * beneath the slider and the ring above it. Menu choices come back later through a weakly bound
 * handler.
 */
#include "editor/TaviKnob.h"
#include "editor/KnobGraphic.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemePalette.h"
#include "editor/ThemedMenu.h"
#include "plugin/TaviAudioProcessor.h"

#include <cmath>

namespace Tavi::Theme
{

namespace
{
    // Two rows of rowHeight, the label above the value; resized keeps the slider out of this
    // strip.
    constexpr int textRowsHeight = 28;
    constexpr int rowHeight = 14;

    // Numbering starts at 1 because a menu dismissed without a choice reports 0.
    enum MenuItem { lockItem = 1, learnItem = 2, resetItem = 3, lfoItem = 4 };

    // The slider's position as a proportion of its travel (JUCE 7's query is not const).
    double proportionOf (const juce::Slider& slider, double value)
    {
        return const_cast<juce::Slider&> (slider).valueToProportionOfLength (value);
    }

    double proportionOf (const juce::Slider& slider) { return proportionOf (slider, slider.getValue()); }
} // namespace

TaviKnob::TaviKnob (const juce::String& labelText, juce::AudioProcessorValueTreeState& state,
                    const juce::String& parameterID, std::function<juce::String (float)> formatter)
    : label (labelText), valueToText (std::move (formatter))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setMouseDragSensitivity (135);
    slider.setWantsKeyboardFocus (false);
    addAndMakeVisible (slider);

    // The attachment gives the slider the parameter's range and current value. It is made before
    // onValueChange is set, so this first sync does not call the knob's handler.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);

    parameter = state.getParameter (parameterID);
    if (parameter != nullptr)
    {
        // Parameters keep their default normalised, while the slider works in real units. With an
        // unknown ID the default stays 0 and the index -1.
        defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        slider.setDoubleClickReturnValue (true, defaultValue);
        parameterIndex = parameter->getParameterIndex();
    }
    // Under any other processor type the pointer stays null and setLfoDisplay takes the host
    // offset as 0.
    if (const auto* tavi = dynamic_cast<const TaviAudioProcessor*> (&state.processor))
        hostModulation = &tavi->hostModulation;

    // The value text and the ring's outer part lie outside what the slider repaints for itself, so
    // the whole knob is repainted.
    slider.onValueChange = [this] { repaint(); };
    // The slider takes the mouse events over its square; listening to it lets the knob's hover,
    // badge and menu handling work there too.
    slider.addMouseListener (this, false);
}

TaviKnob::~TaviKnob()
{
    // The slider still exists here, since members are destroyed after this body; the attachment,
    // declared after the slider, goes before it.
    slider.removeMouseListener (this);
}

void TaviKnob::setLfoDisplay (bool active, int shape, float offset)
{
    // Moves of up to 0.002 are skipped without being stored, so slow drift still adds up: from
    // 0.100, an offset of 0.1015 is ignored, but 0.103 is then compared with 0.100 and shown. A
    // host offset reaching or leaving exactly 0 counts as a change however small, because
    // paintOverChildren tests for exactly 0 when it decides whether to show the ring.
    const float host = hostModulation != nullptr ? hostModulation->get (parameterIndex) : 0.0f;
    if (active == lfoActive && shape == lfoShape && std::abs (offset - lfoOffset) <= 0.002f
        && std::abs (host - hostOffset) <= 0.002f && (host == 0.0f) == (hostOffset == 0.0f))
        return;

    // Only the arc's end moves while the same arc stays on show (an LFO's or the host's).
    const bool onlyTheArcMoved = active == lfoActive && shape == lfoShape && (host == 0.0f) == (hostOffset == 0.0f)
                              && (active || hostOffset != 0.0f);
    // Taken before the fields change, because getLfoArc reads them.
    const auto before = getLfoArc().modulatedAngle;
    lfoActive = active;
    lfoShape = shape;
    lfoOffset = offset;
    hostOffset = host;
    if (onlyTheArcMoved)
        repaint (getLfoArcChange (before, getLfoArc().modulatedAngle));
    else
        repaint();
}

// The arc always runs from the base angle to the modulated one, so a move of its end changes
// only the stretch between the two ends (with the dot, and the arc's appearing or vanishing
// within 0.015 radians of the base).
juce::Rectangle<int> TaviKnob::getLfoArcChange (float fromAngle, float toAngle) const
{
    const auto arc = getLfoArc();
    // The margin exceeds the 0.015 radian threshold of showsArc, so a short arc that appears or
    // vanishes whole is covered. Between samples 0.1 radians apart the circle bulges past the
    // chord by about 0.00125 of the radius, well within the extra pixel added below.
    constexpr float margin = 0.02f, step = 0.1f, dotRadius = 4.2f;
    const float lo = std::min (fromAngle, toAngle) - margin, hi = std::max (fromAngle, toAngle) + margin;

    juce::Array<juce::Point<float>> points;
    for (float a = lo; a < hi; a += step)
        points.add (pointOnCircle (arc.centre, arc.radius, a));
    // The loop stops short of hi, so the end is added exactly: a move from 1.0 to 1.25 samples
    // 0.98, 1.08 and 1.18, then 1.27.
    points.add (pointOnCircle (arc.centre, arc.radius, hi));
    return juce::Rectangle<float>::findAreaContainingPoints (points.getRawDataPointer(), points.size())
        .expanded (dotRadius + 1.0f)
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> TaviKnob::getLfoArcArea() const
{
    // Covers the full circle whatever the current angles, so the result depends on the layout and
    // not on the modulation.
    const auto arc = getLfoArc();
    constexpr float dotRadius = 4.2f, strokeHalf = 2.1f;
    return juce::Rectangle<float> (2.0f * arc.radius, 2.0f * arc.radius)
        .withCentre (arc.centre)
        .expanded (std::max (dotRadius, strokeHalf) + 1.0f)
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

void TaviKnob::followParameter()
{
    // A drag returns before lastFollowed is updated, so a change made meanwhile is still noticed
    // on the first call after release.
    if (parameter == nullptr || slider.isMouseButtonDown())
        return;

    // The attachment keeps the slider on the parameter otherwise: only a change needs a look.
    const auto normalised = parameter->getValue();
    // lastFollowed starts at -1, outside the normalised range, so the first call goes on to
    // compare the values.
    if (normalised == lastFollowed)
        return;
    lastFollowed = normalised;

    const auto before = slider.getValue();
    const auto target = (double) parameter->convertFrom0to1 (normalised);
    if (target == before)
        return;

    // Without a notification the attachment does not write the value back to the parameter.
    // onValueChange stays quiet too, hence the explicit repaint, which is skipped if the slider's
    // rounding lands on the old value.
    slider.setValue (target, juce::dontSendNotification);
    if (slider.getValue() != before)
        repaint();
}

void TaviKnob::setLocked (bool shouldBeLocked)
{
    if (shouldBeLocked == locked)
        return;

    // onLockToggled is not called here, unlike in the menu handler, so state pushed from outside
    // does not echo back to its sender.
    locked = shouldBeLocked;
    repaint();
}

juce::String TaviKnob::getValueText() const
{
    const auto value = slider.getValue();
    if (valueToText)
        return valueToText ((float) value);
    // The percentage follows the slider's travel, including any skew, and not the plain fraction
    // of the value range.
    return juce::String (juce::roundToInt (proportionOf (slider) * 100.0)) + "%";
}

//==============================================================================
juce::Rectangle<float> TaviKnob::getLfoBadgeBounds() const
{
    const auto s = slider.getBounds().toFloat();
    // Sticks out 2 px to the left of the slider, as the lock badge does to the right.
    return { s.getX() - 2.0f, s.getY() + 1.0f, 17.0f, 12.0f };
}

juce::Rectangle<float> TaviKnob::getLfoBadgeHitArea() const { return getLfoBadgeBounds().expanded (3.0f); }

juce::Rectangle<float> TaviKnob::getLockBadgeBounds() const
{
    const auto s = slider.getBounds().toFloat();
    return { s.getRight() - 9.0f, s.getY() + 1.0f, 11.0f, 11.0f };
}

bool TaviKnob::isLfoBadgeVisible() const
{
    // Without a callback the badge never shows, and mouseDown relies on this before it calls
    // onLfoRequested.
    return onLfoRequested != nullptr && (lfoActive || hovered || slider.isMouseOver());
}

TaviKnob::LfoArc TaviKnob::getLfoArc() const
{
    const auto s = slider.getBounds().toFloat();
    const float p = (float) proportionOf (slider);
    const auto span = slider.getMaximum() - slider.getMinimum();
    // The host offset is a fraction of the value range and is applied in real units, while the LFO
    // offset is added to the travel afterwards. On a linear 0 to 10 knob at 5, a host offset of
    // 0.2 gives 7, or 0.7 of the travel; an LFO offset of 0.4 then makes 1.1, held at 1. On a
    // skewed range the two kinds of offset move the ring by different amounts.
    const auto hostValue = juce::jlimit (slider.getMinimum(), slider.getMaximum(), slider.getValue() + hostOffset * span);
    const float hostP = hostOffset != 0.0f ? (float) proportionOf (slider, hostValue) : p;
    const float q = juce::jlimit (0.0f, 1.0f, hostP + lfoOffset);

    LfoArc arc;
    arc.centre = s.getCentre();
    // A 50 px slider gives a radius of 18 + 3.4 = 21.4.
    arc.radius = std::min (s.getWidth(), s.getHeight()) * 0.72f * 0.5f + 3.4f;
    arc.baseAngle = knobAngle (p);
    arc.modulatedAngle = knobAngle (q);
    arc.showsArc = std::abs (arc.modulatedAngle - arc.baseAngle) > 0.015f;
    return arc;
}

//==============================================================================
juce::PopupMenu TaviKnob::createContextMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (label);

    // The final argument ticks the item while the LFO is active; the lock item does the same with
    // locked.
    if (onLfoRequested)
        menu.addItem (lfoItem, lfoActive ? "Edit Knob LFO..." : "Modulate with LFO...", true, lfoActive);
    if (onLockToggled)
        menu.addItem (lockItem, locked ? "Unlock from Mutate" : "Lock from Mutate", true, locked);
    if (onLearnMidi)
        menu.addItem (learnItem, "Learn MIDI Control...");

    menu.addSeparator();
    menu.addItem (resetItem, "Reset to Default");
    return menu;
}

std::function<void (int)> TaviKnob::makeMenuResultHandler()
{
    // The result arrives after this call has returned, by which time the knob may be gone; the
    // safe pointer then yields null.
    return [weak = juce::Component::SafePointer<TaviKnob> (this)] (int result)
    {
        auto* knob = weak.getComponent();
        if (knob == nullptr || result == 0)
            return;

        switch (result)
        {
            case lockItem:
                // Flipped before the callback, which therefore receives the new state and finds
                // isLocked agreeing with it.
                knob->locked = ! knob->locked;
                if (knob->onLockToggled)
                    knob->onLockToggled (knob->locked);
                knob->repaint();
                break;

            case learnItem:
                if (knob->onLearnMidi)
                    knob->onLearnMidi();
                break;

            case resetItem:
                // Notifying, unlike in followParameter, so the attachment passes the default on to
                // the parameter.
                knob->slider.setValue (knob->defaultValue, juce::sendNotificationSync);
                break;

            case lfoItem:
                if (knob->onLfoRequested)
                    knob->onLfoRequested (*knob);
                break;

            default:
                break;
        }
    };
}

void TaviKnob::openContextMenu()
{
    showThemedMenu (createContextMenu(), *this, juce::PopupMenu::Options().withTargetComponent (this), makeMenuResultHandler());
}

//==============================================================================
void TaviKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TaviKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // No further move event reports leaving the badge, so its hover is cleared here as well.
    overBadge = false;
    repaint();
}

void TaviKnob::mouseMove (const juce::MouseEvent& e)
{
    if (! onLfoRequested)
        return;

    // Events heard through the slider carry its own coordinates. With the slider at x = 10, a
    // point at 2 becomes 12, inside the hit area of 5 to 28; unconverted it would miss.
    const bool over = getLfoBadgeHitArea().contains (e.getEventRelativeTo (this).position);
    if (over != overBadge)
    {
        overBadge = over;
        repaint();
    }
}

void TaviKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        openContextMenu();
        return;
    }

    if (isLfoBadgeVisible() && getLfoBadgeHitArea().contains (e.getEventRelativeTo (this).position))
        onLfoRequested (*this);
}

//==============================================================================
void TaviKnob::KnobSlider::paint (juce::Graphics& g)
{
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()));
    // The low three bits hold hover, press and enabled, with the value above them in steps of a
    // billionth. At half travel, hovered and enabled, the key is 500000000 * 8 + 1 + 4 =
    // 4000000005. Full travel needs more than 32 bits. Anything else that comes to affect the
    // slider's look must join the key, or a stale image stays on show.
    const auto key = ((std::uint64_t) std::llround (proportion * 1.0e9) << 3) | (isMouseOver (false) ? 1u : 0u)
                   | (isMouseButtonDown (false) ? 2u : 0u) | (isEnabled() ? 4u : 0u);
    // The qualified call runs the base class's painting; a plain paint call would re-enter this
    // override.
    graphic.draw (g, getLocalBounds(), key, [this] (juce::Graphics& layer) { juce::Slider::paint (layer); });
}

void TaviKnob::resized()
{
    const int w = getWidth();
    // A knob shorter than its text rows gets an empty slider instead of a negative size. At 60 by
    // 90, 62 px remain above the text, so the slider is 60 px square at (0, 1).
    const int above = std::max (0, getHeight() - textRowsHeight);
    const int side = std::min (w, above);
    slider.setBounds ((w - side) / 2, (above - side) / 2, side, side);
}

void TaviKnob::paint (juce::Graphics& g)
{
    const float a = slider.isEnabled() ? 1.0f : 0.42f;
    const int w = getWidth(), h = getHeight();

    // The texts are laid out only when they are to be painted (a moving LFO arc repaints the
    // slider's square alone).
    if (g.clipRegionIntersects ({ 0, h - textRowsHeight, w, textRowsHeight }))
    {
        // A lock takes precedence over an active LFO in the label's colour.
        const auto labelColour = locked ? amber.withAlpha (0.95f * a)
                                        : (lfoActive ? accentBright.withAlpha (0.95f * a) : textMuted.withAlpha (a));
        g.setFont (uiFont (9.4f, true).withExtraKerningFactor (0.04f));
        g.setColour (labelColour);
        g.drawText (label, 0, h - textRowsHeight, w, rowHeight, juce::Justification::centred, false);

        g.setFont (monoFont (10.0f));
        g.setColour (textSecondary.withAlpha (0.86f * a));
        g.drawText (getValueText(), 0, h - rowHeight, w, rowHeight, juce::Justification::centred, false);
    }

    if (locked && g.clipRegionIntersects (getLockBadgeBounds().getSmallestIntegerContainer()))
        drawLockIcon (g, getLockBadgeBounds(), amber, true);

    // This returns from the whole method, so anything painted regardless of the LFO badge belongs
    // above it.
    if (! isLfoBadgeVisible() || ! g.clipRegionIntersects (getLfoBadgeBounds().expanded (1.0f).getSmallestIntegerContainer()))
        return;

    const auto badge = getLfoBadgeBounds();
    // Inset by 0.4 on each side of the 17 by 12 badge, about half the stroke's width, to keep the
    // outline within it.
    const juce::Rectangle<float> badgeEdge (badge.getX() + 0.4f, badge.getY() + 0.4f, 16.2f, 11.2f);

    if (lfoActive)
    {
        g.setColour (lfoBadge.interpolatedWith (accent, 0.28f).withAlpha (a));
        g.fillRoundedRectangle (badge, 3.8f);
        g.setColour (accentBright.withAlpha (0.6f * a));
        g.drawRoundedRectangle (badgeEdge, 3.8f, 0.85f);
        drawLfoShapeIcon (g, { badge.getX() + 2.6f, badge.getY() + 2.2f, 11.8f, 7.6f }, lfoShape,
                          juce::Colours::white.withAlpha (a), 1.25f);
    }
    else
    {
        if (overBadge)
        {
            g.setColour (lfoBadgeHover);
            g.fillRoundedRectangle (badge, 3.8f);
            g.setColour (textMuted.withAlpha (0.55f));
            g.drawRoundedRectangle (badgeEdge, 3.8f, 0.8f);
        }
        // With no LFO active the icon is shape 0, whatever lfoShape still holds.
        drawLfoShapeIcon (g, { badge.getX() + 2.8f, badge.getY() + 2.4f, 11.4f, 7.2f }, 0,
                          (overBadge ? textPrimary : textMuted).withAlpha (0.85f * a), 1.15f);
    }
}

void TaviKnob::paintOverChildren (juce::Graphics& g)
{
    if (! lfoActive && hostOffset == 0.0f)
        return;

    const auto arc = getLfoArc();
    if (arc.showsArc)
    {
        juce::Path path;
        path.addCentredArc (arc.centre.x, arc.centre.y, arc.radius, arc.radius, 0.0f,
                            std::min (arc.baseAngle, arc.modulatedAngle), std::max (arc.baseAngle, arc.modulatedAngle), true);

        g.setColour (accent.withAlpha (0.34f));
        // A wide faint stroke lies under a narrow bright one to make a glow.
        g.strokePath (path, { 4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        g.setColour (accentBright.withAlpha (0.95f));
        g.strokePath (path, { 1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // The dot is drawn even when the arc is too short to show. Its 8.4 px halo is the 4.2 radius
    // used in getLfoArcArea and getLfoArcChange; the three must change together or repaints leave
    // traces.
    const auto dot = pointOnCircle (arc.centre, arc.radius, arc.modulatedAngle);
    g.setColour (accentBright.withAlpha (0.42f));
    g.fillEllipse (juce::Rectangle<float> (8.4f, 8.4f).withCentre (dot));
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (3.8f, 3.8f).withCentre (dot));
}

} // namespace Tavi::Theme
