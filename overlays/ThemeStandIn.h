/*
 * Draws the flat dark look of the interface and supplies its small controls. The draw functions
 * keep no state: each paints into the given rectangle at once, so callers decide the layering by
 * the order of their calls. Button state reaches drawSoftButton through TaviLookAndFeel for text
 * buttons and through TaviIconButton for icons. Both knob classes wrap a juce::Slider and paint
 * the label and value below it themselves; one reports changes through a callback, the other is
 * tied to a host parameter. The radar stores the last source position pushed to it and shows it at
 * the next paint.
 */
#pragma once

// Temporary stand-ins for the editor's building blocks (palette, drawing functions, knobs,
// icon button, radar, shadows) so the overlays and the window build and run before the real
// ones are merged. Remove this file when they land.

#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace melatonin
{
// Filled by position in braces, as drawPanel does with colour, radius and offset, so the order of
// the fields matters to callers.
struct ShadowParameters
{
    juce::Colour colour;
    // In pixels; juce::DropShadow expects a radius above 0.
    int radius = 1;
    juce::Point<int> offset;
    int spread = 0;
};

class DropShadow
{
public:
    DropShadow (std::initializer_list<ShadowParameters> p) : layers (p) {}
    void render (juce::Graphics& g, const juce::Path& path)
    {
        // Layers are painted in list order, so a later one lies over the earlier ones. Only the
        // shadows are drawn; the caller fills the path afterwards to cover the part beneath the
        // shape.
        for (const auto& l : layers)
            juce::DropShadow (l.colour, l.radius, l.offset).drawForPath (g, path);
    }

private:
    std::vector<ShadowParameters> layers;
};

// Makes an inner shadow out of an ordinary drop shadow: the shadow is cast by a frame around the
// shape and only the part falling inside the shape is kept.
class InnerShadow
{
public:
    InnerShadow (std::initializer_list<ShadowParameters> p) : layers (p) {}
    void render (juce::Graphics& g, const juce::Path& path)
    {
        // Restores the caller's clip region on return; without it, everything drawn later would
        // stay confined to this path.
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (path);
        for (const auto& l : layers)
        {
            juce::Path outside;
            // The frame must be wide enough that the blur of its outer edge doesn't reach the
            // shape. With a radius of 4 it extends 12 pixels beyond the bounds on each side.
            outside.addRectangle (path.getBounds().expanded ((float) l.radius * 3.0f));
            // With even-odd filling, the area covered by both the rectangle and the path counts as
            // empty, which turns the path into a hole in the frame.
            outside.setUsingNonZeroWinding (false);
            outside.addPath (path);
            juce::DropShadow (l.colour, l.radius, l.offset).drawForPath (g, outside);
        }
    }

private:
    std::vector<ShadowParameters> layers;
};
} // namespace melatonin

namespace Tavi::Theme
{
// Values are 0xAARRGGBB and fully opaque here; translucency is added where a colour is used. As
// inline variables they are single objects shared by all including sources. edge and outline are
// equal but independent, so a change to one leaves the other as it was.
inline const juce::Colour bgBase { 0xff1b1b1e }, bgAbyss { 0xff0a0a0d }, surface { 0xff1e1e22 },
    surfaceRaised { 0xff222227 }, surfaceLow { 0xff19191d }, surfaceHover { 0xff28282e }, edge { 0xff292a30 },
    outline { 0xff292a30 }, textPrimary { 0xfff3f3f6 }, textSecondary { 0xffd2d3da }, textMuted { 0xff8a8c95 },
    textDisabled { 0xff5a5d68 }, silver { 0xffe8ecf7 }, accent { 0xff4d82e0 }, accentBright { 0xff76a6f5 },
    gold { 0xffdcc08e }, green { 0xff6fbfa6 }, amber { 0xffe2b55a }, red { 0xffd9646a }, redStrong { 0xffe54854 },
    violet { 0xff8b74ff }, cyan { 0xff4deeea };

inline juce::Font uiFont (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// Digits of equal width keep a centred readout from jittering while its value changes.
inline juce::Font monoFont (float height, bool bold = false)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

inline void drawSoftButton (juce::Graphics& g, juce::Rectangle<float> r, bool active, bool highlighted, juce::Colour accentColour,
                            float radius, bool enabled)
{
    // Dims the gradient and the active outline together: a disabled active button gets an outline
    // alpha of 0.8 * 0.42, about 0.34.
    const float a = enabled ? 1.0f : 0.42f;
    auto top = juce::Colour (highlighted && enabled ? 0xff292a31 : 0xff212227);
    auto bottom = juce::Colour (highlighted && enabled ? 0xff1d1e23 : 0xff17181c);
    if (active)
    {
        // The top takes more of the accent than the bottom (46% against 30% at rest, 56% against
        // 38% under the mouse), so the button keeps its top-to-bottom shading when lit.
        top = top.interpolatedWith (accentColour, highlighted ? 0.56f : 0.46f);
        bottom = bottom.interpolatedWith (accentColour, highlighted ? 0.38f : 0.30f);
    }
    g.setGradientFill (juce::ColourGradient (top.withMultipliedAlpha (a), r.getX(), r.getY(), bottom.withMultipliedAlpha (a),
                                             r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);
    g.setColour (active ? accentColour.brighter (0.35f).withAlpha (0.8f * a) : juce::Colour (0x18ffffff));
    // Moved in by half a pixel so that a line about one pixel wide, centred on its path, stays
    // within the filled shape instead of straddling its edge.
    g.drawRoundedRectangle (r.reduced (0.5f), radius, active ? 1.05f : 0.85f);
}

inline void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    juce::Path p;
    p.addRoundedRectangle (r, radius);
    // Has to come before the fill, which hides the shadow under the panel. The blur of 10 and the
    // shift of 4 spread beyond r, so the component needs a margin around r or its clip region cuts
    // the shadow off.
    melatonin::DropShadow ({ { juce::Colour (0x80000000), 10, { 0, 4 } } }).render (g, p);
    g.setGradientFill (juce::ColourGradient (surfaceRaised, r.getX(), r.getY(), surfaceLow, r.getX(), r.getBottom(), false));
    g.fillPath (p);
    g.setColour (juce::Colour (0x22ffffff));
    // The line runs one pixel inside the edge with a slightly smaller corner radius so that it
    // follows the outer corner: 14 becomes 13.2. The floor of 2 keeps small corners rounded and
    // the radius positive.
    g.drawRoundedRectangle (r.reduced (1.0f), juce::jmax (2.0f, radius - 0.8f), 0.9f);
}

inline void drawInsetField (juce::Graphics& g, juce::Rectangle<float> r, float radius, bool focused, juce::Colour accentColour)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a0a0d), r.getX(), r.getY(), juce::Colour (0xff111116), r.getX(),
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);
    g.setColour (focused ? accentColour.withAlpha (0.45f) : juce::Colour (0xff282930));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 0.85f);
}

// Scales the heart to the shorter side of r and centres it, so a wide or tall rectangle doesn't
// distort it.
inline void drawHeart (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool filled)
{
    // For a 20 by 20 area c is 18 and gg is 15.84, which puts the lower tip 7.6 below the centre
    // and the notch between the lobes 3.2 above it.
    const auto c = 0.9f * juce::jmin (r.getWidth(), r.getHeight()), gg = 0.88f * c;
    const auto cx = r.getCentreX(), cy = r.getCentreY(), ty = cy - 0.44f * gg;
    juce::Path p;
    p.startNewSubPath (cx, cy + 0.48f * gg);
    // Left half from the tip up to the notch; the next curve mirrors its control points and
    // returns to the tip, so both halves must be changed together.
    p.cubicTo (cx - 0.56f * c, cy + 0.14f * gg, cx - 0.58f * c, ty - 0.12f * gg, cx, ty + 0.24f * gg);
    p.cubicTo (cx + 0.58f * c, ty - 0.12f * gg, cx + 0.56f * c, cy + 0.14f * gg, cx, cy + 0.48f * gg);
    p.closeSubPath();
    g.setColour (colour);
    if (filled)
        g.fillPath (p);
    else
        g.strokePath (p, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Draws one cycle of the shape across the width of r. Any index outside 0 to 3 falls to the last,
// freely curved shape.
inline void drawLfoShapeIcon (juce::Graphics& g, juce::Rectangle<float> r, int shape, juce::Colour colour, float thickness)
{
    // The amplitude is 38% of the height, leaving room for the stroke: 12 pixels of height give
    // 4.56 above and below the middle.
    const auto x0 = r.getX(), w = r.getWidth(), cy = r.getCentreY(), a = 0.38f * r.getHeight();
    juce::Path p;
    switch (shape)
    {
        case 0:
            for (int i = 0; i <= 16; ++i)
            {
                // Screen y grows downwards, so the sine is subtracted to make its first half rise.
                // Sixteen segments need 17 points, the first of which opens the path.
                const auto pt = juce::Point<float> (x0 + (float) i * w / 16.0f,
                                                    cy - a * std::sin (juce::MathConstants<float>::twoPi * (float) i / 16.0f));
                i == 0 ? p.startNewSubPath (pt) : p.lineTo (pt);
            }
            break;
        case 1:
            p.startNewSubPath (x0, cy);
            p.lineTo (x0 + 0.25f * w, cy - a);
            p.lineTo (x0 + 0.75f * w, cy + a);
            p.lineTo (x0 + w, cy);
            break;
        case 2:
            // A ramp that falls over 86% of the width and climbs back steeply over the rest.
            p.startNewSubPath (x0, cy - 0.85f * a);
            p.lineTo (x0 + 0.86f * w, cy + 0.85f * a);
            p.lineTo (x0 + w, cy - 0.85f * a);
            break;
        case 3:
            // Four held levels of unequal length joined by vertical jumps.
            p.startNewSubPath (x0, cy + 0.4f * a);
            p.lineTo (x0 + 0.25f * w, cy + 0.4f * a);
            p.lineTo (x0 + 0.25f * w, cy - 0.85f * a);
            p.lineTo (x0 + 0.55f * w, cy - 0.85f * a);
            p.lineTo (x0 + 0.55f * w, cy + 0.75f * a);
            p.lineTo (x0 + 0.8f * w, cy + 0.75f * a);
            p.lineTo (x0 + 0.8f * w, cy - 0.25f * a);
            p.lineTo (x0 + w, cy - 0.25f * a);
            break;
        default:
            p.startNewSubPath (x0, cy + 0.25f * a);
            p.cubicTo (x0 + 0.22f * w, cy - 1.15f * a, x0 + 0.44f * w, cy + 0.9f * a, x0 + 0.68f * w, cy - 0.65f * a);
            p.cubicTo (x0 + 0.84f * w, cy - 0.95f * a, x0 + 0.92f * w, cy + 0.55f * a, x0 + w, cy + 0.15f * a);
            break;
    }
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Builds a 128 by 128 tile of faint grain on the first call and returns that same image
// afterwards, so callers don't pay for the pixel loop again.
inline const juce::Image& noiseTexture()
{
    static const juce::Image image = []
    {
        juce::Image im (juce::Image::ARGB, 128, 128, true);
        // The seed must not be 0: the shifts and xors below would then yield 0 forever. Being
        // fixed, it gives the same grain on each run.
        juce::uint32 s = 1821285621u;
        auto step = [&s] { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; };
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
            {
                const auto t1 = step(), t2 = step();
                // Adding two uniform values makes results near 0 the most frequent; the range is
                // -0.5 to 0.5.
                const auto n = ((float) (t2 & 0xffff) / 65535.0f + (float) (t1 & 0xffff) / 65535.0f - 1.0f) * 0.5f;
                // The sign picks white or black, and the cast drops the fraction of the alpha: 0.4
                // gives white at 1 of 255, -0.3 gives black at 1, and 0.2 leaves the pixel clear.
                im.setPixelAt (x, y, n >= 0 ? juce::Colours::white.withAlpha ((juce::uint8) (n * 3))
                                            : juce::Colours::black.withAlpha ((juce::uint8) (-n * 4)));
            }
        return im;
    }();
    return image;
}

inline void drawLogo (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (textPrimary);
    g.setFont (uiFont (14.0f, true));
    g.drawText ("TAVI", area, juce::Justification::centredLeft, false);
}

class TaviLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TaviLookAndFeel()
    {
        setColour (juce::ResizableWindow::backgroundColourId, bgBase);
        setColour (juce::TextButton::buttonColourId, juce::Colour (0xff212227));
        setColour (juce::TextButton::buttonOnColourId, accent);
        setColour (juce::TextButton::textColourOffId, textSecondary);
        setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        setColour (juce::PopupMenu::backgroundColourId, surface);
        setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151519));
        setColour (juce::ComboBox::outlineColourId, outline);
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool down) override
    {
        // A button can override this colour for itself; otherwise the lookup finds the accent set
        // in the constructor. A fully transparent override falls back to that accent too, so the
        // active state stays visible.
        auto accentColour = b.findColour (juce::TextButton::buttonOnColourId);
        if (accentColour.isTransparent())
            accentColour = accent;
        drawSoftButton (g, b.getLocalBounds().toFloat().reduced (1.0f), down || b.getToggleState(), highlighted, accentColour, 6.5f,
                        b.isEnabled());
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down) override
    {
        g.setFont (uiFont (10.2f, true).withExtraKerningFactor (0.05f));
        // Disabled wins over pressed or toggled on, and these win over highlighted.
        g.setColour (! b.isEnabled() ? textDisabled
                                     : (down || b.getToggleState() ? juce::Colours::white
                                                                   : (highlighted ? textPrimary : textMuted.brighter (0.2f))));
        g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, false);
    }

    // Both overrides are empty so that a text editor paints no background or outline of its own.
    void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
};

// paintButton draws the cross for any kind other than dice and power, so a new kind needs its own
// branch there.
enum class IconKind { dice = 0, power = 1, close = 2 };

class TaviIconButton : public juce::Button
{
public:
    TaviIconButton (const juce::String& name, IconKind k, juce::Colour a) : juce::Button (name), kind (k), accent (a) {}

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        auto r = getLocalBounds().toFloat().reduced (1.0f);
        // A held button looks the same as one toggled on, giving feedback before the click
        // completes.
        const bool active = down || getToggleState();
        drawSoftButton (g, r, active, highlighted, accent, 6.0f, isEnabled());
        const auto box = r.reduced (4.0f);
        const auto u = juce::jmin (box.getWidth(), box.getHeight());
        const auto c = box.getCentre();
        const auto ic = active || highlighted ? textPrimary : textMuted;
        if (kind == IconKind::dice)
        {
            // A 30 pixel button leaves u at 20, so the die is 14.8 wide with pips of radius 1.4,
            // the outer four set 3.6 from the centre along each axis.
            const auto d = 0.74f * u;
            g.setColour (ic);
            g.drawRoundedRectangle (juce::Rectangle<float> (d, d).withCentre (c), 0.22f * d, 1.25f);
            const auto f = juce::jmax (1.0f, 0.095f * d);
            for (auto o : { juce::Point<float> (-1, -1), { 1, -1 }, { 0, 0 }, { -1, 1 }, { 1, 1 } })
                g.fillEllipse (juce::Rectangle<float> (2 * f, 2 * f).withCentre (c + o * (0.24f * d)));
        }
        else if (kind == IconKind::power)
        {
            const auto q = 0.34f * u;
            juce::Path p;
            // Angles run clockwise from the top in radians. The end is a full turn minus 0.55, so
            // the gap of 1.1 is centred at the top, where the vertical stroke goes.
            p.addCentredArc (c.x, c.y, q, q, 0.0f, 0.55f, 5.733185f, true);
            g.setColour (active ? accentBright : textMuted);
            g.strokePath (p, juce::PathStrokeType (1.45f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.drawLine (c.x, c.y - 1.15f * q, c.x, c.y - 0.15f * q, 1.45f);
        }
        else
        {
            const auto q = 0.28f * u;
            g.setColour (highlighted ? red : textDisabled);
            g.drawLine (c.x - q, c.y - q, c.x + q, c.y + q, 1.35f);
            g.drawLine (c.x + q, c.y - q, c.x - q, c.y + q, 1.35f);
        }
    }

    IconKind kind;
    // Hides the palette colour of the same name inside this class, so paintButton uses the colour
    // given to the constructor.
    juce::Colour accent;
};

// A knob without a host parameter: its owner supplies the range and default and hears of changes
// through onValueChange.
class StandaloneKnob : public juce::Component
{
public:
    StandaloneKnob (const juce::String& labelText, double minimum, double maximum, double defaultValue,
                    std::function<juce::String (double)> formatter)
        : label (labelText), valueToText (std::move (formatter))
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Set before the value, since a slider limits its value to the current range.
        slider.setRange (minimum, maximum, 0.001);
        slider.setValue (defaultValue, juce::dontSendNotification);
        slider.setDoubleClickReturnValue (true, defaultValue);
        slider.setWantsKeyboardFocus (false);
        // The value text belongs to this component, not to the slider, so it has to be repainted
        // here. The owner's callback is optional and runs after the repaint request.
        slider.onValueChange = [this]
        {
            repaint();
            if (onValueChange)
                onValueChange (slider.getValue());
        };
        addAndMakeVisible (slider);
    }

    void paint (juce::Graphics& g) override
    {
        const float a = isEnabled() && slider.isEnabled() ? 1.0f : 0.42f;
        const auto h = getHeight();
        g.setFont (uiFont (9.0f, true));
        g.setColour (textMuted.withAlpha (a));
        g.drawText (label, 0, h - 26, getWidth(), 13, juce::Justification::centred, false);
        g.setFont (monoFont (9.5f));
        g.setColour (textSecondary.withAlpha (0.86f * a));
        // Without a formatter the value itself is read as a fraction, 0.25 showing as 25%, which
        // suits a range of 0 to 1.
        const auto text = valueToText ? valueToText (slider.getValue())
                                      : juce::String (juce::roundToInt (slider.getValue() * 100.0)) + "%";
        g.drawText (text, 0, h - 13, getWidth(), 13, juce::Justification::centred, false);
    }

    void resized() override
    {
        // The bottom 26 pixels hold the two text rows of paint. At 60 by 90 the slider is a 60
        // pixel square at y = 2; with no height left its size is 0 rather than negative.
        const auto s = juce::jmax (0, juce::jmin (getWidth(), getHeight() - 26));
        slider.setBounds ((getWidth() - s) / 2, (getHeight() - 26 - s) / 2, s, s);
    }

    std::function<void (double)> onValueChange;
    juce::Slider slider;
    juce::String label;
    std::function<juce::String (double)> valueToText;
};

// A knob bound to a parameter of the state tree, which must outlive it. Locking and LFO activity
// are only displayed here and have to be pushed in through the setters.
class TaviKnob : public juce::Component
{
public:
    TaviKnob (const juce::String& labelText, juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
              std::function<juce::String (float)> formatter)
        : label (labelText), valueToText (std::move (formatter))
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setWantsKeyboardFocus (false);
        addAndMakeVisible (slider);
        // The attachment takes the slider's range and current value from the parameter. It listens
        // to the slider separately, so assigning onValueChange below doesn't disconnect it.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
        slider.onValueChange = [this] { repaint(); };
    }

    // Can be called at a steady rate: it repaints only on a visible change of state or an offset
    // more than 0.002 from the stored one. Smaller steps aren't stored, so a slow drift adds up
    // until it passes the limit.
    void setLfoDisplay (bool active, int shape, float offset)
    {
        if (active != lfoActive || shape != lfoShape || std::abs (offset - lfoOffset) > 0.002f)
        {
            lfoActive = active;
            lfoShape = shape;
            lfoOffset = offset;
            repaint();
        }
    }

    void setLocked (bool shouldBeLocked)
    {
        if (shouldBeLocked != locked)
        {
            locked = shouldBeLocked;
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        const auto h = getHeight();
        g.setFont (uiFont (9.4f, true).withExtraKerningFactor (0.04f));
        // Locked takes precedence over an active LFO, whose icon is still drawn below.
        g.setColour (locked ? amber : (lfoActive ? accentBright : textMuted));
        g.drawText (label, 0, h - 28, getWidth(), 14, juce::Justification::centred, false);
        g.setFont (monoFont (10.0f));
        g.setColour (textSecondary.withAlpha (0.86f));
        const auto v = (float) slider.getValue();
        // The fallback shows the position within the slider's range rather than the value: 0.5 on
        // a linear range of -1 to 1 reads 75%.
        g.drawText (valueToText ? valueToText (v)
                                : juce::String (juce::roundToInt (slider.valueToProportionOfLength (v) * 100.0)) + "%",
                    0, h - 14, getWidth(), 14, juce::Justification::centred, false);
        if (lfoActive)
            drawLfoShapeIcon (g, slider.getBounds().toFloat().withSize (17, 12).translated (-2, 1), lfoShape, accentBright, 1.25f);
    }

    void resized() override
    {
        // Keeps 28 pixels free for the two 14 pixel text rows; a change here must match the
        // offsets in paint.
        const auto s = juce::jmax (0, juce::jmin (getWidth(), getHeight() - 28));
        slider.setBounds ((getWidth() - s) / 2, (juce::jmax (0, getHeight() - 28) - s) / 2, s, s);
    }

    std::function<void (TaviKnob&)> onLfoRequested;
    std::function<void (bool)> onLockToggled;
    std::function<void()> onLearnMidi;
    juce::Slider slider;
    // Declared after slider so that it is destroyed first, while the slider it must detach from
    // still exists.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String label;
    double defaultValue = 0.0;
    bool locked = false, lfoActive = false;
    int lfoShape = 0;
    float lfoOffset = 0.0f;
    std::function<juce::String (float)> valueToText;
};

} // namespace Tavi::Theme

namespace Tavi
{
class TaviRadarComponent : public juce::Component
{
public:
    // Copies what it needs and requests a repaint, so neither argument has to stay alive until
    // paint runs.
    void pushFrame (const EngineReadout& readout, const EngineSettings& settings)
    {
        position = { EngineReadout::load (readout.sourceX), EngineReadout::load (readout.sourceY) };
        radiusRing = settings.radius;
        ++trailCount;
        repaint();
    }

    void clearTrail() { trailCount = 0; }

    void paint (juce::Graphics& g) override
    {
        auto b = getLocalBounds().toFloat();
        Theme::drawInsetField (g, b, 14.0f, false, Theme::accentBright);
        const auto c = b.getCentre().translated (0, 2);
        // For 200 by 200 pixels R is 81, which leaves room for the dot's own radius of 8 when the
        // source sits on the ring.
        const auto R = juce::jmin (b.getWidth(), b.getHeight()) * 0.405f;
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawEllipse (juce::Rectangle<float> (2 * R, 2 * R).withCentre (c), 1.0f);
        g.setColour (Theme::silver);
        // Position is in units of the ring radius with y pointing up, hence the minus. In that 200
        // pixel square, (0, 0.65) lands at x = 100, y = 102 - 52.65 = 49.35.
        g.fillEllipse (juce::Rectangle<float> (16, 16).withCentre ({ c.x + R * position.x, c.y - R * position.y }));
    }

    std::function<void (float, float)> onPositionChanged;
    std::function<void()> onDoubleClick;
    juce::Point<float> position;
    float radiusRing = 0.0f;
    // Frames pushed since the last clearTrail.
    int trailCount = 0;
};
} // namespace Tavi
