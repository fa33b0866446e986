/*
 * Draws the picture that sums up a finished render and encodes it as PNG. During the render,
 * addBlock turns the engine readout and output buffer of a block into one PlotPoint, appended to
 * the trace. Afterwards drawRenderPlot reads those points three times over: as a path in the field
 * seen from above, as x and y over time, and as peak level over time. The time plots share one
 * scheme: drawAxes frames the panel and returns the inner rectangle, and columnTrace maps the
 * points into it with the same limits. Points must be added in order of time, because columnTrace
 * walks them once from front to back.
 */
#include "tools/render/RenderPlot.h"

#include <cmath>

namespace Tavi::Tools
{

namespace
{
    namespace Colours
    {
        const juce::Colour background { 0xff0d1117 };
        const juce::Colour panel { 0xff161b22 };
        const juce::Colour grid { 0xff30363d };
        const juce::Colour edge { 0xff6e7681 };
        const juce::Colour text { 0xffc9d1d9 };
        const juce::Colour dimText { 0xff8b949e };
        const juce::Colour pathStart { 0xff39c5cf };
        const juce::Colour pathEnd { 0xffe3b341 };
        const juce::Colour mirror { 0xfff778ba };
        const juce::Colour traceX { 0xff58a6ff };
        const juce::Colour traceY { 0xfff0883e };
        const juce::Colour levelLeft { 0xff3fb950 };
        const juce::Colour levelRight { 0xffd2a8ff };
    } // namespace Colours

    // Bottom of the level scale and also the value toDb gives for silence, so a silent block lies
    // on the lower edge of the plot. The grid list in drawRenderPlot repeats -60 as a literal and
    // has to change along with it.
    constexpr float floorDb = -60.0f;
    // A stroked path has one colour, so the gradient along the source path is built from this many
    // separately coloured paths. It must stay above 1, as the colour position is divided by
    // pathColourBands - 1.
    constexpr int pathColourBands = 64;

    juce::Font font (float height) { return juce::Font (height); }

    // Screen position of a field point: x to the right, y (front) up.
    juce::Point<float> toScreen (juce::Point<float> centre, float radius, float x, float y)
    {
        // Screen y grows downwards, hence the minus. With centre (308, 332) and radius 258, the
        // front point (0, 1) lands at (308, 74).
        return { centre.x + x * radius, centre.y - y * radius };
    }

    void drawField (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<PlotPoint>& points)
    {
        g.setColour (Colours::panel);
        g.fillRoundedRectangle (area, 6.0f);

        const auto centre = area.getCentre();
        // The 30 px margin holds the labels centred 14 px outside the circle. The radius comes
        // from the width alone, so the area is expected to be square: 576 wide gives 258.
        const float radius = area.getWidth() * 0.5f - 30.0f;

        g.setColour (Colours::grid);
        for (const float r : { 0.25f, 0.5f, 0.75f })
            g.drawEllipse (juce::Rectangle<float> (2 * r * radius, 2 * r * radius).withCentre (centre), 1.0f);
        g.drawLine (centre.x - radius, centre.y, centre.x + radius, centre.y, 1.0f);
        g.drawLine (centre.x, centre.y - radius, centre.x, centre.y + radius, 1.0f);
        g.setColour (Colours::edge);
        g.drawEllipse (juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (centre), 1.5f);

        g.setColour (Colours::dimText);
        g.setFont (font (13.0f));
        g.drawText ("front", juce::Rectangle<float> (80, 16).withCentre ({ centre.x, centre.y - radius - 14 }), juce::Justification::centred);
        g.drawText ("back", juce::Rectangle<float> (80, 16).withCentre ({ centre.x, centre.y + radius + 14 }), juce::Justification::centred);
        g.drawText ("L", juce::Rectangle<float> (20, 16).withCentre ({ centre.x - radius - 14, centre.y }), juce::Justification::centred);
        g.drawText ("R", juce::Rectangle<float> (20, 16).withCentre ({ centre.x + radius + 14, centre.y }), juce::Justification::centred);

        // The listener, facing front.
        g.setColour (Colours::text);
        juce::Path nose;
        // The base sits 8 px above the centre and the head has a radius of 9 px, so the two shapes
        // overlap and read as one.
        nose.addTriangle (centre.x - 5, centre.y - 8, centre.x + 5, centre.y - 8, centre.x, centre.y - 16);
        g.fillPath (nose);
        g.fillEllipse (juce::Rectangle<float> (18, 18).withCentre (centre));

        // Without points the empty field is still a valid picture. Leaving here also protects
        // front() and back() below, which are undefined on an empty vector.
        if (points.empty())
            return;

        // Source path, coloured from start to end; the mirror in dual mode.
        std::vector<juce::Path> bands ((size_t) pathColourBands);
        juce::Path mirrorPath;
        const auto count = points.size();
        // Each step draws the segment from the previous point to this one. A single point
        // therefore gives no line, just the start and end markers.
        for (size_t i = 1; i < count; ++i)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            // Spreads segments over the bands by index, not by time or distance. With 1000 points,
            // segment 500 goes to band 32 and segment 999 to band 63.
            auto& band = bands[(size_t) juce::jmin (pathColourBands - 1, (int) (i * pathColourBands / count))];
            band.startNewSubPath (toScreen (centre, radius, a.sourceX, a.sourceY));
            band.lineTo (toScreen (centre, radius, b.sourceX, b.sourceY));
            // Both ends must be dual; otherwise a switch of mode would draw a line to a mirror
            // position recorded while dual mode was off.
            if (a.dual && b.dual)
            {
                mirrorPath.startNewSubPath (toScreen (centre, radius, a.mirrorX, a.mirrorY));
                mirrorPath.lineTo (toScreen (centre, radius, b.mirrorX, b.mirrorY));
            }
        }

        // Segments are separate subpaths, so no join is made between them; the rounded end caps
        // cover the gaps at the corners.
        const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (Colours::mirror.withAlpha (0.75f));
        // The mirror is stroked first so that the source path stays on top where they cross.
        g.strokePath (mirrorPath, stroke);
        for (int i = 0; i < pathColourBands; ++i)
        {
            g.setColour (Colours::pathStart.interpolatedWith (Colours::pathEnd, (float) i / (pathColourBands - 1)));
            g.strokePath (bands[(size_t) i], stroke);
        }

        const auto& first = points.front();
        const auto& last = points.back();
        g.setColour (Colours::pathStart);
        g.drawEllipse (juce::Rectangle<float> (12, 12).withCentre (toScreen (centre, radius, first.sourceX, first.sourceY)), 2.0f);
        g.setColour (Colours::pathEnd);
        g.fillEllipse (juce::Rectangle<float> (12, 12).withCentre (toScreen (centre, radius, last.sourceX, last.sourceY)));
        if (last.dual)
        {
            g.setColour (Colours::mirror);
            g.fillEllipse (juce::Rectangle<float> (10, 10).withCentre (toScreen (centre, radius, last.mirrorX, last.mirrorY)));
        }

        g.setFont (font (12.0f));
        g.setColour (Colours::pathStart);
        g.drawText ("o start", area.reduced (10).removeFromTop (16), juce::Justification::topLeft);
        g.setColour (Colours::pathEnd);
        g.drawText ("* end", area.reduced (10).withTrimmedTop (16).removeFromTop (16), juce::Justification::topLeft);
        // Dual mode may have been on for just part of the render, so the whole trace is searched
        // before the label is left out.
        bool anyDual = false;
        for (const auto& p : points)
            anyDual = anyDual || p.dual;
        if (anyDual)
        {
            g.setColour (Colours::mirror);
            g.drawText ("mirror", area.reduced (10).withTrimmedTop (32).removeFromTop (16), juce::Justification::topLeft);
        }
    }

    // Returns the smallest listed step that splits the duration into at most 10 intervals. For 4
    // s, 0.2 would give 20 and 0.5 gives 8, so 0.5 is chosen. Durations above 6000 s fall through
    // to 1200.
    double niceTimeStep (double totalSeconds)
    {
        for (const double step : { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
            if (totalSeconds / step <= 10.0)
                return step;
        return 1200.0;
    }

    // A framed plot with horizontal grid lines at the given values and time ticks along the bottom.
    juce::Rectangle<float> drawAxes (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                                     float low, float high, std::initializer_list<float> gridValues,
                                     double totalSeconds)
    {
        g.setColour (Colours::panel);
        g.fillRoundedRectangle (area, 6.0f);

        g.setColour (Colours::text);
        g.setFont (font (14.0f));
        g.drawText (title, area.reduced (10, 6).removeFromTop (18), juce::Justification::topLeft);

        // The margins make room for value labels on the left, the title above and time labels
        // below. A 564 by 278 panel leaves a plot of 502 by 222.
        const auto plot = area.withTrimmedLeft (48).withTrimmedRight (14).withTrimmedTop (30).withTrimmedBottom (26);
        g.setFont (font (11.0f));
        for (const float v : gridValues)
        {
            // The target range runs from bottom to top, so low lies on the lower edge and high on
            // the upper. The two limits must differ, or the mapping divides by zero.
            const float y = juce::jmap (v, low, high, plot.getBottom(), plot.getY());
            g.setColour (Colours::grid);
            g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
            g.setColour (Colours::dimText);
            g.drawText (juce::String (v, v == std::floor (v) ? 0 : 1), juce::Rectangle<float> (area.getX(), y - 7, 42, 14),
                        juce::Justification::centredRight);
        }

        const double step = niceTimeStep (juce::jmax (totalSeconds, 1.0e-3));
        for (int i = 0;; ++i)
        {
            // Multiplying instead of adding up the step keeps rounding errors from growing along
            // the axis.
            const double t = i * step;
            // The tolerance saves the last tick: a 0.6 s render steps by 0.1, and 6 * 0.1 comes
            // out slightly above 0.6 in doubles.
            if (t > totalSeconds + 1.0e-9)
                break;
            // The lower limit prevents 0 / 0 for a render of zero length, which then gets a single
            // tick at the left edge.
            const float x = plot.getX() + (float) (t / juce::jmax (totalSeconds, 1.0e-9)) * plot.getWidth();
            g.setColour (Colours::grid);
            g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
            g.setColour (Colours::dimText);
            g.drawText (juce::String (t, step < 0.1 ? 2 : (step < 1.0 ? 1 : 0)) + " s",
                        juce::Rectangle<float> (x - 30, plot.getBottom() + 4, 60, 14), juce::Justification::centred);
        }

        g.setColour (Colours::edge);
        g.drawRect (plot, 1.0f);
        return plot;
    }

    // Cells are cut from the right end of the title row, so the items are walked backwards to make
    // them read left to right in the order given.
    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, std::initializer_list<std::pair<juce::Colour, const char*>> items)
    {
        auto row = area.reduced (12, 6).removeFromTop (18);
        g.setFont (font (12.0f));
        for (auto it = std::rbegin (items); it != std::rend (items); ++it)
        {
            auto cell = row.removeFromRight (70);
            g.setColour (it->first);
            g.fillRect (cell.removeFromLeft (14).withSizeKeepingCentre (14, 3));
            g.drawText (it->second, cell.withTrimmedLeft (4), juce::Justification::centredLeft);
        }
    }

    // One value per pixel column; `fold` combines the points of a column into one value.
    template <typename Value, typename Fold>
    juce::Path columnTrace (const std::vector<PlotPoint>& points, juce::Rectangle<float> plot, double totalSeconds,
                            float low, float high, Value value, Fold fold)
    {
        // A single index moves through the points and never goes back, so the cost is points plus
        // columns. `value` converts a point to plot units before folding, and `fold` receives the
        // running result first and the newer value second.
        juce::Path path;
        const int columns = juce::jmax (1, (int) plot.getWidth());
        size_t i = 0;
        bool started = false;
        for (int c = 0; c < columns && i < points.size(); ++c)
        {
            const double columnEnd = totalSeconds * (c + 1) / columns;
            bool any = false;
            float v = 0.0f;
            // The last column takes whatever is left, so a final block ending after totalSeconds,
            // through rounding or overshoot, still counts.
            while (i < points.size() && (points[i].time <= columnEnd || c == columns - 1))
            {
                const float pv = value (points[i]);
                // The first value of a column replaces v instead of being folded with its initial
                // 0. On the level plot that 0 would mean 0 dBFS and win against each quieter peak.
                v = any ? fold (v, pv) : pv;
                any = true;
                ++i;
            }
            // Short renders leave columns empty: 4 s over 502 columns is about 8 ms each, while a
            // block of 512 samples at 48 kHz lasts 10.7 ms. Skipping them lets the next lineTo
            // bridge the gap.
            if (! any)
                continue;
            // The point sits in the middle of its column, and the value is clamped after folding
            // so the trace stays inside the frame.
            const juce::Point<float> p { plot.getX() + (c + 0.5f),
                                         juce::jmap (juce::jlimit (low, high, v), low, high, plot.getBottom(), plot.getY()) };
            if (started)
                path.lineTo (p);
            else
                path.startNewSubPath (p);
            started = true;
        }
        return path;
    }

    // Full scale 1.0 gives 0 dB, 0.5 about -6 dB and 0 gives floorDb. Peaks above 1.0 come out
    // positive and are clamped to the top edge in columnTrace.
    float toDb (float peak) { return juce::jmax (floorDb, juce::Decibels::gainToDecibels (peak, floorDb)); }
} // namespace

void RenderTrace::addBlock (double endTime, const EngineReadout& readout, bool dualMode, const juce::AudioBuffer<float>& output)
{
    PlotPoint p;
    p.time = endTime;
    p.sourceX = EngineReadout::load (readout.sourceX);
    p.sourceY = EngineReadout::load (readout.sourceY);
    p.mirrorX = EngineReadout::load (readout.mirrorX);
    p.mirrorY = EngineReadout::load (readout.mirrorY);
    p.dual = dualMode;
    const int n = output.getNumSamples();
    p.peakLeft = output.getNumChannels() > 0 ? output.getMagnitude (0, 0, n) : 0.0f;
    // A mono output repeats its peak on the right, so both level traces coincide and the right
    // one, drawn later, covers the left.
    p.peakRight = output.getNumChannels() > 1 ? output.getMagnitude (1, 0, n) : p.peakLeft;
    points.push_back (p);
}

juce::Image drawRenderPlot (const RenderTrace& trace, double totalSeconds, const juce::String& caption)
{
    juce::Image image (juce::Image::ARGB, plotWidth, plotHeight, true);
    juce::Graphics g (image);
    g.fillAll (Colours::background);

    g.setColour (Colours::text);
    g.setFont (font (16.0f));
    g.drawText (caption, juce::Rectangle<int> (20, 8, plotWidth - 40, 26), juce::Justification::centredLeft, true);

    const auto& points = trace.getPoints();
    // The panel rectangles are fixed to the 1200 by 640 image: the field spans y 44 to 620, as do
    // the two right-hand panels with their 20 px gap. Changing plotWidth or plotHeight means
    // changing these too.
    drawField (g, juce::Rectangle<float> (20, 44, 576, 576), points);

    const juce::PathStrokeType stroke (1.4f);
    const auto positionArea = juce::Rectangle<float> (616, 44, 564, 278);
    const auto positionPlot = drawAxes (g, positionArea, "Source position", -1.0f, 1.0f, { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }, totalSeconds);
    drawLegend (g, positionArea, { { Colours::traceX, "x (right)" }, { Colours::traceY, "y (front)" } });
    // A position column shows its newest block, whereas the level plots below use the maximum so
    // that a brief peak survives when many blocks share a column.
    auto last = [] (float, float b) { return b; };
    g.setColour (Colours::traceX);
    g.strokePath (columnTrace (points, positionPlot, totalSeconds, -1.0f, 1.0f, [] (const PlotPoint& p) { return p.sourceX; }, last), stroke);
    g.setColour (Colours::traceY);
    g.strokePath (columnTrace (points, positionPlot, totalSeconds, -1.0f, 1.0f, [] (const PlotPoint& p) { return p.sourceY; }, last), stroke);

    const auto levelArea = juce::Rectangle<float> (616, 342, 564, 278);
    const auto levelPlot = drawAxes (g, levelArea, "Output peak per block (dBFS)", floorDb, 0.0f, { -60.0f, -48.0f, -36.0f, -24.0f, -12.0f, 0.0f }, totalSeconds);
    drawLegend (g, levelArea, { { Colours::levelLeft, "left" }, { Colours::levelRight, "right" } });
    auto maximum = [] (float a, float b) { return juce::jmax (a, b); };
    g.setColour (Colours::levelLeft);
    g.strokePath (columnTrace (points, levelPlot, totalSeconds, floorDb, 0.0f, [] (const PlotPoint& p) { return toDb (p.peakLeft); }, maximum), stroke);
    g.setColour (Colours::levelRight);
    g.strokePath (columnTrace (points, levelPlot, totalSeconds, floorDb, 0.0f, [] (const PlotPoint& p) { return toDb (p.peakRight); }, maximum), stroke);

    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    // A failed write gives an empty block, which is the caller's sign that there is no PNG to
    // save.
    if (! png.writeImageToStream (image, out))
        return {};
    return out.getMemoryBlock();
}

} // namespace Tavi::Tools
