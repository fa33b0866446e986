/*
 * Draws small vector icons straight into a graphics context, scaled from the rectangle they are
 * given. Each function builds a path from fractions of that rectangle, sets the colour and strokes
 * or fills the result. The strokes share one round-ended style, and their thickness is in fixed
 * units, so it does not grow with the icon.
 */
#include "editor/ThemeIcons.h"

#include <cmath>

namespace Tavi::Theme
{

namespace
{
    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // The path stays open, and an empty list gives an empty path.
    juce::Path polyline (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        return p;
    }
} // namespace

void drawHeart (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool filled)
{
    // The shorter side sets the size, so the heart keeps its proportions in a wide or tall
    // rectangle.
    const float c = 0.9f * std::min (r.getWidth(), r.getHeight());
    const float s = 0.88f * c;
    const float cx = r.getCentreX(), cy = r.getCentreY();
    // Reference height for the lobes. In a 20 by 20 area c is 18 and s is 15.84, which puts the
    // notch about 3.2 above the centre and the tip about 7.6 below it.
    const float ty = cy - 0.44f * s;

    juce::Path heart;
    heart.startNewSubPath (cx, cy + 0.48f * s);
    // The first curve climbs the left side from tip to notch and the second comes back down the
    // right. Their control points mirror each other about cx, so change them in pairs.
    heart.cubicTo (cx - 0.56f * c, cy + 0.14f * s, cx - 0.58f * c, ty - 0.12f * s, cx, ty + 0.24f * s);
    heart.cubicTo (cx + 0.58f * c, ty - 0.12f * s, cx + 0.56f * c, cy + 0.14f * s, cx, cy + 0.48f * s);
    heart.closeSubPath();

    g.setColour (colour);
    if (filled)
        g.fillPath (heart);
    else
        g.strokePath (heart, roundStroke (1.35f));
}

void drawLockIcon (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool locked)
{
    const float s = std::min (r.getWidth(), r.getHeight());
    const float bodyHeight = 0.42f * s;
    const float bodyWidth = 0.56f * s;
    const float cx = r.getCentreX();
    // The body sits mostly below the centre, which leaves room above for the shackle.
    const float top = r.getCentreY() - 0.15f * bodyHeight;

    g.setColour (colour);
    g.drawRoundedRectangle (cx - bodyWidth / 2.0f, top, bodyWidth, bodyHeight, 1.8f, 1.3f);

    // Both the radius of the arc and half the distance between the legs, so the arc meets the legs
    // exactly.
    const float q = 0.3f * bodyWidth;
    const float lift = locked ? 0.85f * q : 1.05f * q;

    juce::Path shackle;
    shackle.startNewSubPath (cx - q, top);
    shackle.lineTo (cx - q, top - lift);
    if (locked)
    {
        // JUCE measures arc angles clockwise from twelve o'clock, so this half circle starts where
        // the left leg ended and stops above the right one.
        shackle.addCentredArc (cx, top - lift, q, q, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
        shackle.lineTo (cx + q, top);
    }
    else
    {
        // The arc stops about 49.5 degrees past the top and gets no right leg, which leaves the
        // shackle hanging open.
        shackle.addCentredArc (cx, top - lift, q, q, 0.0f, -juce::MathConstants<float>::halfPi, 0.863938f);
    }

    g.strokePath (shackle, roundStroke (1.3f));
}

void drawLfoShapeIcon (juce::Graphics& g, juce::Rectangle<float> r, int shape, juce::Colour colour, float thickness)
{
    const float x0 = r.getX(), w = r.getWidth(), cy = r.getCentreY();
    // Half the height of the wave; y grows downwards, so subtracting it from cy gives a crest.
    const float a = 0.38f * r.getHeight();

    juce::Path p;
    switch (shape)
    {
        case 0:
            // Seventeen points make sixteen segments over one full cycle; i = 4, for example, is
            // the crest at a quarter of the width.
            for (int i = 0; i <= 16; ++i)
            {
                const juce::Point<float> pt { x0 + (float) i * w / 16.0f,
                                              cy - a * std::sin (juce::MathConstants<float>::twoPi * (float) i / 16.0f) };
                if (i == 0)
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);
            }
            break;

        case 1:
            p = polyline ({ { x0, cy }, { x0 + 0.25f * w, cy - a }, { x0 + 0.75f * w, cy + a }, { x0 + w, cy } });
            break;

        case 2:
            p = polyline ({ { x0, cy - 0.85f * a }, { x0 + 0.86f * w, cy + 0.85f * a }, { x0 + w, cy - 0.85f * a } });
            break;

        case 3:
            // Neighbouring points with the same x draw the vertical jumps between held levels.
            p = polyline ({ { x0, cy + 0.4f * a }, { x0 + 0.25f * w, cy + 0.4f * a }, { x0 + 0.25f * w, cy - 0.85f * a },
                            { x0 + 0.55f * w, cy - 0.85f * a }, { x0 + 0.55f * w, cy + 0.75f * a },
                            { x0 + 0.8f * w, cy + 0.75f * a }, { x0 + 0.8f * w, cy - 0.25f * a }, { x0 + w, cy - 0.25f * a } });
            break;

        default:
            p.startNewSubPath (x0, cy + 0.25f * a);
            p.cubicTo (x0 + 0.22f * w, cy - 1.15f * a, x0 + 0.44f * w, cy + 0.9f * a, x0 + 0.68f * w, cy - 0.65f * a);
            p.cubicTo (x0 + 0.84f * w, cy - 0.95f * a, x0 + 0.92f * w, cy + 0.55f * a, x0 + w, cy + 0.15f * a);
            break;
    }

    g.setColour (colour);
    g.strokePath (p, roundStroke (thickness));
}

} // namespace Tavi::Theme
