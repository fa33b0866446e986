#pragma once

#include "engine/EngineReadout.h"
#include "engine/EngineSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace Tavi
{

// Top view of the field: the listener's head, the moving source (and its mirror in dual
// mode) with fading trails; dragging places the source, a double-click resets it.
class TaviRadarComponent : public juce::Component
{
public:
    static constexpr int trailLength = 46;

    TaviRadarComponent();
    ~TaviRadarComponent() override;

    std::function<void (float x, float y)> onPositionChanged; // field coordinates, inside the unit disc
    std::function<void()> onDoubleClick;

    // Takes one frame of what the engine did and repaints.
    void pushFrame (const EngineReadout& readout, const EngineSettings& settings);

    // Forgets the trail; new frames start a fresh one.
    void clearTrail() noexcept;

    // Maps a point in local coordinates to the field and reports it.
    void setFromMouse (juce::Point<float> point);

    int getTrailHead() const noexcept { return trailHead; }
    int getTrailCount() const noexcept { return trailCount; }
    bool isDragging() const noexcept { return dragging; }
    float getLevel() const noexcept { return level; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void drawSource (juce::Graphics& g, const std::array<juce::Point<float>, trailLength>& trail,
                     juce::Point<float> position, juce::Colour colour, const juce::String& label,
                     juce::Point<float> centre, float fieldRadius, float a) const;

    std::array<juce::Point<float>, trailLength> trailA {};
    std::array<juce::Point<float>, trailLength> trailB {};
    int trailHead = 0;
    int trailCount = 0;
    juce::Point<float> positionA { 0.0f, 0.65f };
    juce::Point<float> positionB { 0.0f, -0.65f };
    float level = 0.0f;
    float radiusRing = 0.78f;
    bool showDual = false;
    bool bypassed = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviRadarComponent)
};

} // namespace Tavi
