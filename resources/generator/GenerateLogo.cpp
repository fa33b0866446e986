// Draws the product logo (a ring emblem with three dots, then the name) and writes it
// as a 311 x 88 white-on-transparent PNG to the path given on the command line.

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <iostream>

namespace
{
    constexpr int width = 311;
    constexpr int height = 88;

    // Angles are in radians, clockwise from twelve o'clock, for both the arcs and the dots. The
    // arcs run from each dot to the next, so dotAngles must stay in ascending order.
    void drawEmblem (juce::Graphics& g)
    {
        const juce::Point<float> centre { 44.0f, 44.0f };
        const float ringRadius = 32.0f;
        const float dotRadius = 8.6f;
        const float gap = 0.44f; // radians of ring left open around each dot
        const std::array<float, 3> dotAngles { -0.35f, 1.75f, 3.85f };

        g.setColour (juce::Colours::white);
        for (size_t i = 0; i < dotAngles.size(); ++i)
        {
            const float from = dotAngles[i] + gap;
            // The last arc ends at the first dot, one turn further on. Without the added turn its
            // end would lie before its start: it runs from 3.85 + 0.44 = 4.29 to -0.35 + 6.28 -
            // 0.44 = 5.49.
            const float to = dotAngles[(i + 1) % dotAngles.size()] + (i + 1 == dotAngles.size() ? juce::MathConstants<float>::twoPi : 0.0f) - gap;
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, ringRadius, ringRadius, 0.0f, from, to, true);
            g.strokePath (arc, { 4.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        }

        for (auto angle : dotAngles)
        {
            // y grows downwards, hence the minus before the cosine. The angle 1.75 gives about
            // (75.5, 49.7), right of the centre and slightly below it.
            const juce::Point<float> dot { centre.x + ringRadius * std::sin (angle), centre.y - ringRadius * std::cos (angle) };
            g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dot));
        }
    }

    // Turns the text into an outline and fits its measured bounds to the target, so the final size
    // comes from the target rectangle and not from the font height.
    void drawName (juce::Graphics& g)
    {
        const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 66.0f, juce::Font::bold);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font.withExtraKerningFactor (0.08f), "TAVI", 0.0f, 0.0f);

        juce::Path text;
        glyphs.createPath (text);
        const auto bounds = text.getBounds();
        const juce::Rectangle<float> target { 98.0f, 17.0f, 205.0f, 54.0f };
        // With no stretch flag the proportions are kept; spare width is left on the right and
        // spare height is split above and below.
        text.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid)
                                 .getTransformToFit (bounds, target));

        g.setColour (juce::Colours::white);
        g.fillPath (text);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tavi-logo-generator <output.png>\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    // The last argument clears the image, which keeps undrawn pixels transparent.
    juce::Image logo (juce::Image::ARGB, width, height, true);
    {
        // The block ends this Graphics before the image is encoded.
        juce::Graphics g (logo);
        drawEmblem (g);
        drawName (g);
    }

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream opens an existing file at its end, so an old PNG left in place would stay
    // in front of the new one.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (logo, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
