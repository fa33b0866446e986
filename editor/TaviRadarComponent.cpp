#include "editor/TaviRadarComponent.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"

#include <cmath>

namespace Tavi
{

namespace
{
    constexpr int trailSegments = 15;        // the trail fades in this many steps, oldest first
    constexpr float stillPixels = 0.25f;     // a trail shorter than this looks like a dot
    constexpr float trailStepPixels = 4.0f;  // spacing of the points a trail's path keeps
    constexpr float positionEpsilon = 0.05f; // screen pixels
    constexpr float levelEpsilon = 0.01f;  // glow radius 0.14 px, glow alpha 0.6 / 255

    // The caption, in full where it fits left of the FRONT label, else shortened.
    juce::String caption (const juce::Font& font, float room, bool binaural)
    {
        const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
        const juce::String model = binaural ? "BINAURAL" : "CLASSIC";
        const auto full = model + " FIELD" + dot + "DRAG TO PLACE" + dot + "DOUBLE-CLICK SENDS TO FRONT";
        if (font.getStringWidthFloat (full) <= room)
            return full;
        const auto shorter = model + " FIELD" + dot + "DRAG TO PLACE" + dot + "DBL-CLICK: FRONT";
        return font.getStringWidthFloat (shorter) <= room ? shorter : model + dot + "DRAG TO PLACE" + dot + "DBL-CLICK: FRONT";
    }

    float glowRadius (float level, float a) noexcept { return (level * 14.0f + 22.0f) * a; }
    float dotRadius (float level) noexcept { return ((level * 0.72f + 1.0f) * 0.14f + 0.94f) * 7.5f; }

    // Fills a path inside a clip reduced to its own box: the software renderer builds the
    // coverage of every fill over the whole clip's bounds, so a short stroke in a large
    // repainted area otherwise costs as much as the area. The pixels are the same.
    void fillWithinItsBox (juce::Graphics& g, const juce::Path& path)
    {
        const auto box = path.getBounds().expanded (2.0f).getSmallestIntegerContainer();
        if (! g.clipRegionIntersects (box))
            return;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (box);
        g.fillPath (path);
    }
} // namespace

TaviRadarComponent::TaviRadarComponent()
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

TaviRadarComponent::~TaviRadarComponent() = default;

bool TaviRadarComponent::Shown::operator== (const Shown& o) const noexcept
{
    return a.getDistanceFrom (o.a) <= positionEpsilon && b.getDistanceFrom (o.b) <= positionEpsilon
        && std::abs (level - o.level) <= levelEpsilon && dual == o.dual && bypassed == o.bypassed;
}

TaviRadarComponent::Geometry TaviRadarComponent::geometry() const noexcept
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { { w / 2.0f, h / 2.0f + 2.0f }, std::min (w, h) * 0.405f };
}

//==============================================================================
void TaviRadarComponent::pushFrame (const EngineReadout& readout, const EngineSettings& settings)
{
    const auto keyBefore = fieldKey();

    positionA = { EngineReadout::load (readout.sourceX), EngineReadout::load (readout.sourceY) };
    positionB = { EngineReadout::load (readout.mirrorX), EngineReadout::load (readout.mirrorY) };
    level = level * 0.72f + EngineReadout::load (readout.inputLevel) * 0.28f;
    radiusRing = settings.radius;
    showDual = settings.dualMode;
    bypassed = settings.bypass;
    binaural = settings.headModel == (int) HeadModel::binaural;

    // The path published since the last frame. After a jump the processor marked, what is
    // pending may still be the old motion: the trail starts afresh from the next frame.
    const auto& path = readout.positions;
    lastPath = &path;
    const auto jumps = path.getJumpCount();
    if (lastJumpCount.has_value() && *lastJumpCount != jumps)
        clearTrail();
    lastJumpCount = jumps;
    const int arrived = path.readSince (pathCursor, incoming.data(), trailCapacity);
    for (int i = 0; i < arrived; ++i)
        appendToTrail ({ incoming[(size_t) i].x, incoming[(size_t) i].y });

    if (fieldKey() != keyBefore)
    {
        lastShown.reset();
        lastTrailExtent = trailExtent();
        lastMovingBounds = movingBounds();
        repaint();
        return;
    }

    const auto field = geometry();
    const Shown shown { field.toScreen (positionA), field.toScreen (positionB), level, showDual, bypassed };
    const auto extent = trailExtent();
    const bool trailChanged = trailRestarted || (arrived > 0 && (extent > stillPixels || lastTrailExtent > stillPixels));
    lastTrailExtent = extent;
    trailRestarted = false;

    if (lastShown.has_value() && *lastShown == shown && ! trailChanged)
        return;

    const auto bounds = movingBounds();
    repaint (bounds.getUnion (lastMovingBounds));
    lastMovingBounds = bounds;
    lastShown = shown;
}

void TaviRadarComponent::clearTrail() noexcept
{
    trailHead = 0;
    trailCount = 0;
    trailRestarted = true;
    if (lastPath != nullptr)
        pathCursor = lastPath->getWriteCount();
    lastShown.reset();
}

void TaviRadarComponent::appendToTrail (juce::Point<float> point) noexcept
{
    if (trailCount > 0 && point.getDistanceFrom (getTrailPoint (0)) > jumpDistance)
    {
        trailCount = 0;
        trailRestarted = true;
    }

    trail[(size_t) trailHead] = point;
    trailHead = (trailHead + 1) % trailCapacity;
    trailCount = std::min (trailCount + 1, trailCapacity);
}

juce::Point<float> TaviRadarComponent::getTrailPoint (int age) const noexcept
{
    return trail[(size_t) ((trailHead - 1 - age + 2 * trailCapacity) % trailCapacity)];
}

float TaviRadarComponent::trailExtent() const noexcept
{
    const int drawn = std::min (trailCount, trailPoints);
    if (drawn < 2)
        return 0.0f;

    const auto newest = getTrailPoint (0);
    float farthest = 0.0f;
    for (int age = 1; age < drawn; ++age)
        farthest = std::max (farthest, newest.getDistanceFrom (getTrailPoint (age)));
    return farthest * geometry().radius;
}

std::uint64_t TaviRadarComponent::fieldKey() const noexcept
{
    const bool ringShown = radiusRing > 0.03f && ! bypassed;
    const auto ring = ringShown ? (std::uint64_t) juce::roundToInt (juce::jlimit (0.0f, 1.0f, radiusRing) * 65535.0f) + 1 : 0;
    return (std::uint64_t) (getX() & 0xffff) | ((std::uint64_t) (getY() & 0xffff) << 16) | ((std::uint64_t) (bypassed ? 1 : 0) << 32)
         | (ring << 33) | ((std::uint64_t) (binaural ? 1 : 0) << 50);
}

// Where the sources, spokes and trails are drawn. One rectangle: the software renderer clips
// every path against each rectangle of a region in turn, so a few small ones cost more.
juce::Rectangle<int> TaviRadarComponent::movingBounds() const
{
    const auto field = geometry();
    const float a = bypassed ? 0.25f : 1.0f;
    const float reach = std::max ({ glowRadius (level, a), dotRadius (level), 1.0f }) + 2.0f;

    // (A rectangle's union ignores empty ones, so the box of the points is kept by hand.)
    juce::Point<float> low, high;
    for (int age = 0, drawn = std::min (trailCount, trailPoints); age < drawn; ++age)
    {
        const auto p = getTrailPoint (age);
        low = age == 0 ? p : juce::Point<float> (std::min (low.x, p.x), std::min (low.y, p.y));
        high = age == 0 ? p : juce::Point<float> (std::max (high.x, p.x), std::max (high.y, p.y));
    }
    const juce::Rectangle<float> trailBox (low, high);

    juce::Rectangle<float> area;
    const auto addSource = [&] (juce::Point<float> position, float mirror)
    {
        const auto p = field.toScreen (position);
        // The spoke, and around the dot its glow or its dual label (an 18 x 14 box 17 pixels away).
        auto part = juce::Rectangle<float> (field.centre, p).expanded (2.0f)
                        .getUnion (juce::Rectangle<float> (p, p).expanded (std::max (reach, 30.0f), std::max (reach, 25.0f)));
        if (trailCount > 0)
            part = part.getUnion (juce::Rectangle<float> (field.toScreen (trailBox.getTopLeft() * mirror),
                                                          field.toScreen (trailBox.getBottomRight() * mirror))
                                      .expanded (3.0f));
        area = area.isEmpty() ? part : area.getUnion (part);
    };
    addSource (positionA, 1.0f);
    if (showDual)
        addSource (positionB, -1.0f);
    return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

float TaviRadarComponent::captionRoom() const noexcept
{
    // From the caption's left edge to 8 pixels before the FRONT label.
    return geometry().centre.x - 30.0f - 8.0f - 14.0f;
}

juce::String TaviRadarComponent::getCaption() const
{
    return caption (Theme::uiFont (9.2f, true).withExtraKerningFactor (0.06f), captionRoom(), binaural);
}

void TaviRadarComponent::setNotice (const juce::String& text)
{
    if (text == notice)
        return;
    notice = text;
    fieldLayer.clear();
    lastShown.reset();
    repaint();
}

//==============================================================================
void TaviRadarComponent::setFromMouse (juce::Point<float> point)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    const float R = std::max (std::min (w, h) * 0.405f, 20.0f);
    const float cx = bounds.getX() + w / 2.0f;
    const float cy = bounds.getY() + h / 2.0f + 2.0f;

    float x = (point.x - cx) / R;
    float y = -(point.y - cy) / R;
    if (const float distance = std::sqrt (x * x + y * y); distance > 1.0f)
    {
        x /= distance;
        y /= distance;
    }

    if (onPositionChanged)
        onPositionChanged (x, y);
}

void TaviRadarComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() >= 2)
    {
        if (onDoubleClick)
            onDoubleClick();
        return;
    }

    dragging = true;
    setFromMouse (e.position);
}

void TaviRadarComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setFromMouse (e.position);
}

void TaviRadarComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//==============================================================================
void TaviRadarComponent::paint (juce::Graphics& g)
{
    fieldLayer.draw (g, getLocalBounds(), fieldKey(), [this] (juce::Graphics& layer) { paintField (layer); });

    const auto field = geometry();
    if (showDual)
    {
        paintSource (g, field, -1.0f, Theme::accentBright, "R");
        paintSource (g, field, 1.0f, Theme::gold, "L");
    }
    else
    {
        paintSource (g, field, 1.0f, Theme::silver, {});
    }
}

void TaviRadarComponent::paintField (juce::Graphics& g) const
{
    using namespace Theme;

    const auto bounds = getLocalBounds().toFloat();
    const float bx = bounds.getX(), by = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto field = geometry();
    const auto centre = field.centre;
    const float cx = centre.x, cy = centre.y, R = field.radius;
    const auto disc = [&centre] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

    // The window's surface shows at the rounded corners.
    fillWindowBackground (g, getLocalBounds(), -getPosition());
    drawInsetField (g, bounds, 14.0f, false, accentBright);

    g.setGradientFill ({ radarGlow.withAlpha (bypassed ? 0.22f : 0.65f), cx, cy, bgAbyss, cx, cy - 1.18f * R, true });
    g.fillEllipse (disc (1.12f * R));

    const std::array<std::pair<float, float>, 3> rings { { { 0.34f, 0.055f }, { 0.67f, 0.055f }, { 1.0f, 0.12f } } };
    for (auto [scale, alpha] : rings)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawEllipse (disc (scale * R), 1.0f);
    }

    if (radiusRing > 0.03f && ! bypassed)
    {
        g.setColour (silver.withAlpha (0.11f));
        g.drawEllipse (disc (juce::jlimit (0.0f, 1.0f, radiusRing) * R), 1.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.drawLine (cx - R, cy, cx + R, cy, 1.0f);
    g.drawLine (cx, cy - R, cx, cy + R, 1.0f);

    g.setFont (monoFont (9.5f, true));
    g.setColour (textMuted);
    g.drawText ("FRONT", juce::Rectangle<float> (cx - 30.0f, cy - R - 20.0f, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("BACK", juce::Rectangle<float> (cx - 30.0f, cy + R + 6.0f, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("L", juce::Rectangle<float> (cx - R - 22.0f, cy - 7.0f, 16.0f, 14.0f), juce::Justification::centredRight, false);
    g.drawText ("R", juce::Rectangle<float> (cx + R + 6.0f, cy - 7.0f, 16.0f, 14.0f), juce::Justification::centredLeft, false);

    const auto captionFont = uiFont (9.2f, true).withExtraKerningFactor (0.06f);
    g.setFont (captionFont);
    g.setColour (textMuted);
    g.drawText (caption (captionFont, captionRoom(), binaural),
                juce::Rectangle<float> (bx + 14.0f, by + 10.0f, std::max (w - 28.0f, 0.0f), juce::jlimit (0.0f, 14.0f, h - 20.0f)),
                juce::Justification::centredLeft, false);
    if (notice.isNotEmpty())
    {
        // Under the caption, wrapped in the room left of the field's ring.
        g.setColour (amber);
        g.drawFittedText (notice, juce::Rectangle<float> (bx + 14.0f, by + 26.0f, std::max (cx - R - 40.0f - bx, 0.0f), 42.0f).toNearestInt(),
                          juce::Justification::topLeft, 3, 0.9f);
    }

    g.setColour (surface);
    g.fillEllipse (disc (10.0f));
    g.setColour (juce::Colours::white.withAlpha (0.24f));
    g.drawEllipse (disc (10.0f), 1.1f);
    juce::Path nose;
    nose.addTriangle (cx, cy - 5.5f, cx - 3.6f, cy + 2.5f, cx + 3.6f, cy + 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.32f));
    g.fillPath (nose);
}

// Source A is drawn with mirror 1 from the trail as published; source B with mirror -1,
// at (-x, -y) of every trail point, where the engine puts the mirror image.
void TaviRadarComponent::paintSource (juce::Graphics& g, const Geometry& field, float mirror, juce::Colour colour,
                                      const juce::String& label)
{
    const float a = bypassed ? 0.25f : 1.0f;
    const auto p = field.toScreen (mirror > 0.0f ? positionA : positionB);

    g.setColour (colour.withAlpha (0.18f * a));
    juce::Path spoke;
    spoke.addLineSegment ({ field.centre, p }, 1.1f);
    fillWithinItsBox (g, spoke);

    // The trail: one smooth path through the published points, oldest first, fading in steps.
    if (const int drawn = std::min (trailCount, trailPoints); drawn > 1)
    {
        const int last = drawn - 1; // order index of the newest point
        juce::Path segment, stroke;     // cleared for each segment, keeping their storage
        for (int k = 0; k < trailSegments; ++k)
        {
            const int from = k * last / trailSegments, to = (k + 1) * last / trailSegments;
            if (to <= from)
                continue;

            // The points lie far closer than a pixel apart at most speeds: the path keeps one
            // every trailStepPixels (and the segment's last), which looks the same.
            segment.clear();
            auto kept = field.toScreen (getTrailPoint (last - from) * mirror);
            segment.startNewSubPath (kept);
            for (int i = from + 1; i <= to; ++i)
            {
                const auto q = field.toScreen (getTrailPoint (last - i) * mirror);
                if (i == to || q.getDistanceSquaredFrom (kept) >= trailStepPixels * trailStepPixels)
                {
                    segment.lineTo (q);
                    kept = q;
                }
            }

            const float t = (float) (k + 1) / (float) trailSegments;
            g.setColour (colour.withAlpha (t * t * 0.62f * a));
            juce::PathStrokeType (2.4f * t + 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
                .createStrokedPath (stroke, segment, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
            fillWithinItsBox (g, stroke);
        }
    }

    // Glow, dot and core change only with the level: they are kept as one image, placed on whole
    // pixels (half a pixel of a moving dot's position does not show).
    const float shownLevel = std::round (level * 64.0f) / 64.0f; // steps of 0.2 px of glow, far below a level of alpha
    const float gr = glowRadius (shownLevel, a), dr = dotRadius (shownLevel);
    const auto glowColour = colour.withAlpha ((shownLevel * 0.22f + 0.28f) * a);
    const int extent = (int) std::ceil (std::max (gr, dr)) + 1;
    const auto key = ((std::uint64_t) glowColour.getARGB() << 32) | ((std::uint64_t) juce::roundToInt (gr * 64.0f) << 16)
                   | (std::uint64_t) juce::roundToInt (dr * 64.0f);
    sprites[mirror > 0.0f ? 0 : 1].draw (g, juce::Rectangle<int> (2 * extent, 2 * extent).withCentre (p.roundToInt()), key,
                                         [=] (juce::Graphics& sprite)
                                         {
                                             const juce::Point<float> c { (float) extent, (float) extent };
                                             if (gr > 0.0f)
                                             {
                                                 sprite.setGradientFill ({ glowColour, c.x, c.y, glowColour.withAlpha (0.0f), c.x + gr, c.y, true });
                                                 sprite.fillEllipse (juce::Rectangle<float> (2.0f * gr, 2.0f * gr).withCentre (c));
                                             }
                                             sprite.setColour (colour.withAlpha (0.95f * a));
                                             sprite.fillEllipse (juce::Rectangle<float> (2.0f * dr, 2.0f * dr).withCentre (c));
                                             sprite.setColour (juce::Colours::white.withAlpha (0.92f * a));
                                             sprite.fillEllipse (juce::Rectangle<float> (0.9f * dr, 0.9f * dr).withCentre (c));
                                         });

    // The label sits on the head's side of the dot, away from the field's own L and R.
    if (label.isNotEmpty())
    {
        const auto towardsSource = p - field.centre;
        const float distance = towardsSource.getDistanceFromOrigin();
        const auto direction = distance > 1.0f ? towardsSource / distance : juce::Point<float> (1.0f, 0.0f);
        const auto at = p + direction * (distance > 34.0f ? -17.0f : 17.0f);

        g.setFont (Theme::monoFont (9.0f, true));
        g.setColour (colour.withAlpha (0.85f * a));
        g.drawText (label, juce::Rectangle<float> (18.0f, 14.0f).withCentre (at), juce::Justification::centred, false);
    }
}

} // namespace Tavi
