#pragma once

#include "editor/LayerCache.h"
#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace Tavi
{

// Top view of the field: the listener's head, the moving source (and its mirror in dual
// mode) with fading trails; dragging places the source, a double-click sends it to the front.
// Opaque: the field, its rings, labels and the window surface under its corners are one
// cached layer; each frame draws only the sources, and only when what they show changed.
class TaviRadarComponent : public juce::Component
{
public:
    static constexpr double trailSeconds = 0.75;
    static constexpr int trailPoints = (int) (trailSeconds * PositionRing::pointsPerSecond); // drawn
    static constexpr int trailCapacity = 512;
    static constexpr float jumpDistance = 0.5f; // field units between two points that break the trail

    TaviRadarComponent();
    ~TaviRadarComponent() override;

    std::function<void (float x, float y)> onPositionChanged; // field coordinates, inside the unit disc
    std::function<void()> onDoubleClick;

    // Takes one frame of what the engine did (its read-out and the path it published since the
    // last frame) and repaints what changed.
    void pushFrame (const EngineReadout& readout, const EngineSettings& settings);

    // Forgets the trail and the points published so far; new frames start afresh.
    void clearTrail() noexcept;

    // Maps a point in local coordinates to the field and reports it.
    void setFromMouse (juce::Point<float> point);

    // The caption over the field (it names the head model), and the room it has left of the
    // FRONT label.
    juce::String getCaption() const;
    float captionRoom() const noexcept;

    // A line under the caption about the head model's set (a file that could not be used),
    // in amber; empty for none.
    void setNotice (const juce::String& text);
    const juce::String& getNotice() const noexcept { return notice; }

    int getTrailSize() const noexcept { return trailCount; }
    juce::Point<float> getTrailPoint (int age) const noexcept; // 0: newest
    bool isDragging() const noexcept { return dragging; }
    float getLevel() const noexcept { return level; }
    const Theme::LayerCache& getFieldLayer() const noexcept { return fieldLayer; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    struct Geometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        juce::Point<float> toScreen (juce::Point<float> field) const noexcept
        {
            return { centre.x + radius * field.x, centre.y - radius * field.y };
        }
    };

    // Everything the moving layer shows, to tell whether a frame changed it.
    struct Shown
    {
        juce::Point<float> a, b; // screen positions
        float level = 0.0f;
        bool dual = false, bypassed = false;
        bool operator== (const Shown& other) const noexcept;
    };

    Geometry geometry() const noexcept;
    std::uint64_t fieldKey() const noexcept;
    void paintField (juce::Graphics& g) const;
    void paintSource (juce::Graphics& g, const Geometry& field, float mirror, juce::Colour colour, const juce::String& label);
    void appendToTrail (juce::Point<float> point) noexcept;
    float trailExtent() const noexcept; // screen pixels from the newest point to the farthest drawn one
    juce::Rectangle<int> movingBounds() const;

    std::array<juce::Point<float>, trailCapacity> trail {};
    int trailHead = 0;  // index the next point goes to
    int trailCount = 0;
    std::array<PositionRing::Point, trailCapacity> incoming {};
    std::uint64_t pathCursor = 0;
    std::optional<std::uint32_t> lastJumpCount;
    const PositionRing* lastPath = nullptr; // the read-out's path of the last frame

    juce::Point<float> positionA { 0.0f, 0.65f };
    juce::Point<float> positionB { 0.0f, -0.65f };
    float level = 0.0f;
    float radiusRing = 0.78f;
    bool showDual = false;
    bool bypassed = false;
    bool binaural = false;
    juce::String notice;
    bool dragging = false;

    Theme::LayerCache fieldLayer { true };
    std::array<Theme::LayerCache, 2> sprites; // glow, dot and core of source A and source B
    std::optional<Shown> lastShown;
    float lastTrailExtent = 0.0f;
    bool trailRestarted = false; // cleared or broken since the last frame
    juce::Rectangle<int> lastMovingBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviRadarComponent)
};

} // namespace Tavi
