/*
 * Feeds the radar with mouse events and with frames from a small engine substitute, then checks
 * reported positions, the smoothed level, the trail and rendered pixels. Positions are in unit
 * disc coordinates with y pointing up, while mouse and image coordinates are pixels with y
 * pointing down. A frame first publishes its path points, then stores the current source position
 * and level, and then calls pushFrame, which is when the radar reads them. The trail tests carry
 * engine state from step to step, so their order matters.
 */
#include "EditorTestSupport.h"
#include "editor/TaviRadarComponent.h"

using namespace Tavi;

namespace
{
    struct Recorder
    {
        std::vector<juce::Point<float>> positions;
        int doubleClicks = 0;

        void attach (TaviRadarComponent& radar)
        {
            radar.onPositionChanged = [this] (float x, float y) { positions.push_back ({ x, y }); };
            radar.onDoubleClick = [this] { ++doubleClicks; };
        }
    };

    // Stands in for the engine: each frame moves the source a step along a circle and publishes
    // the points in between on the read-out's path, one per sample at a 500 Hz rate.
    struct FakeEngine
    {
        EngineReadout readout;
        EngineSettings settings;
        float phase = 0.0f;

        // Phase 0 is the top of the circle, (0, 0.78), and a growing phase moves clockwise.
        static juce::Point<float> at (float phase) { return { 0.78f * std::sin (phase), 0.78f * std::cos (phase) }; }

        void publish (juce::Point<float> p, int count = 1)
        {
            std::vector<float> xs ((size_t) count, p.x), ys ((size_t) count, p.y);
            readout.positions.publish (xs.data(), ys.data(), count, PositionRing::pointsPerSecond);
        }

        void frames (TaviRadarComponent& radar, int count, float inputLevel, int pointsPerFrame = 8, float step = 0.12f)
        {
            for (int i = 0; i < count; ++i)
            {
                // Counting from 1 to pointsPerFrame makes the last point land on the new phase, so
                // the path ends exactly at the source position stored below. With the defaults the
                // points are 0.12 / 8 = 0.015 radians apart, about 0.012 in distance.
                for (int k = 1; k <= pointsPerFrame; ++k)
                    publish (at (phase + step * (float) k / (float) pointsPerFrame));
                phase += step;
                const auto p = at (phase);
                EngineReadout::store (readout.sourceX, p.x);
                EngineReadout::store (readout.sourceY, p.y);
                EngineReadout::store (readout.mirrorX, -p.x);
                EngineReadout::store (readout.mirrorY, -p.y);
                EngineReadout::store (readout.inputLevel, inputLevel);
                radar.pushFrame (readout, settings);
            }
        }
    };

    void pushFrames (TaviRadarComponent& radar, int count, float inputLevel, bool dual, bool bypass, float radius = 0.78f)
    {
        FakeEngine engine;
        engine.settings.dualMode = dual;
        engine.settings.bypass = bypass;
        engine.settings.radius = radius;
        // Starts one step back so that the first frame lands on phase 0 and frame n on 0.12 * (n -
        // 1).
        engine.phase = -0.12f;
        engine.frames (radar, count, inputLevel);
    }
} // namespace

TEST (Radar, MouseMapsToTheUnitDisc)
{
    TaviRadarComponent radar;
    radar.setSize (752, 340); // R = 137.7 about (376, 172)
    Recorder rec;
    rec.attach (radar);

    // The field radius is 0.405 of the height, and the centre lies 2 pixels below the middle: 340
    // / 2 + 2 = 172.
    constexpr float R = 340 * 0.405f;
    struct Case { juce::Point<float> at; float x, y; };
    // The last case lies 3R left and 4R up, a distance of 5R, so dividing by 5 gives the rim point
    // (-0.6, 0.8).
    const Case cases[] {
        { { 376, 172 }, 0.0f, 0.0f },
        { { 376 + R / 2, 172 - R / 2 }, 0.5f, 0.5f },
        { { 376, 172 + R }, 0.0f, -1.0f },
        { { 5000, 172 }, 1.0f, 0.0f },                                 // far right: on the rim
        { { 376 - 3 * R, 172 - 4 * R }, -0.6f, 0.8f },                 // outside: rim point in that direction
    };
    for (const auto& c : cases)
    {
        radar.mouseDown (EditorTest::mouseAt (radar, c.at));
        radar.mouseUp (EditorTest::mouseAt (radar, c.at));
        ASSERT_FALSE (rec.positions.empty());
        EXPECT_NEAR (rec.positions.back().x, c.x, 1e-4f) << c.at.toString();
        EXPECT_NEAR (rec.positions.back().y, c.y, 1e-4f) << c.at.toString();
    }

    // A tiny radar still maps with a field radius of 20 pixels.
    radar.setSize (30, 30);
    // 30 * 0.405 would be a radius of just 12.15, so the minimum of 20 applies and 10 pixels right
    // of the centre at (15, 17) map to 0.5.
    radar.setFromMouse ({ 15 + 10, 17 });
    EXPECT_NEAR (rec.positions.back().x, 0.5f, 1e-5f);
}

TEST (Radar, DragKeepsUpdatingClampedToTheRim)
{
    TaviRadarComponent radar;
    radar.setSize (400, 300);
    Recorder rec;
    rec.attach (radar);

    radar.mouseDrag (EditorTest::mouseAt (radar, { 10, 10 }));
    EXPECT_TRUE (rec.positions.empty()); // no press, no drag

    radar.mouseDown (EditorTest::mouseAt (radar, { 200, 152 }));
    EXPECT_TRUE (radar.isDragging());
    radar.mouseDrag (EditorTest::mouseAt (radar, { -300, 152 }));
    radar.mouseDrag (EditorTest::mouseAt (radar, { 200, 2000 }));
    // One position comes from the press itself and two from the drags; the drag before the press
    // added none.
    ASSERT_EQ (rec.positions.size(), 3u);
    EXPECT_NEAR (rec.positions[1].x, -1.0f, 1e-5f);
    EXPECT_NEAR (rec.positions[2].y, -1.0f, 1e-5f);
    for (auto p : rec.positions)
        EXPECT_LE (p.getDistanceFromOrigin(), 1.0f + 1e-5f);

    radar.mouseUp (EditorTest::mouseAt (radar, { 200, 2000 }));
    EXPECT_FALSE (radar.isDragging());
    radar.mouseDrag (EditorTest::mouseAt (radar, { 100, 100 }));
    EXPECT_EQ (rec.positions.size(), 3u);
}

TEST (Radar, DoubleClickResetsWithoutMoving)
{
    TaviRadarComponent radar;
    radar.setSize (400, 300);
    Recorder rec;
    rec.attach (radar);

    // The last argument is the click count. A press with a count of 2 fires onDoubleClick in place
    // of a position.
    radar.mouseDown (EditorTest::mouseAt (radar, { 300, 100 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (rec.doubleClicks, 1);
    EXPECT_TRUE (rec.positions.empty());
    EXPECT_FALSE (radar.isDragging());

    radar.mouseDrag (EditorTest::mouseAt (radar, { 310, 100 }));
    EXPECT_TRUE (rec.positions.empty()); // a double-click never starts a drag

    TaviRadarComponent unwired; // unset callbacks are skipped
    unwired.setSize (100, 100);
    unwired.mouseDown (EditorTest::mouseAt (unwired, { 50, 50 }, juce::ModifierKeys::leftButtonModifier, 2));
    unwired.mouseDown (EditorTest::mouseAt (unwired, { 50, 50 }));
}

TEST (Radar, LevelSmoothing)
{
    TaviRadarComponent radar;
    FakeEngine engine;
    engine.frames (radar, 1, 1.0f);
    // Each frame moves the level 0.28 of the way to the input: from 0 to 0.28, then to 0.28 * 0.72
    // + 0.28 = 0.4816.
    EXPECT_NEAR (radar.getLevel(), 0.28f, 1e-6f);
    engine.frames (radar, 1, 1.0f);
    EXPECT_NEAR (radar.getLevel(), 0.28f * 0.72f + 0.28f, 1e-6f);
}

// The trail is the path the engine published, newest last, and starts afresh on any jump.
TEST (Radar, TrailFollowsThePublishedPathAndClearsOnJumps)
{
    TaviRadarComponent radar;
    radar.setSize (752, 340);
    FakeEngine engine;

    engine.frames (radar, 3, 0.0f);
    ASSERT_EQ (radar.getTrailSize(), 24);
    // Trail indices count back from the newest point, so 0 is the current position and 8 is the
    // one a whole frame earlier.
    EXPECT_LT (radar.getTrailPoint (0).getDistanceFrom (FakeEngine::at (engine.phase)), 1e-5f);
    EXPECT_LT (radar.getTrailPoint (8).getDistanceFrom (FakeEngine::at (engine.phase - 0.12f)), 1e-5f);

    // Another 800 points are more than the trail holds, so its size stays at the capacity.
    engine.frames (radar, 100, 0.0f);
    EXPECT_EQ (radar.getTrailSize(), TaviRadarComponent::trailCapacity);

    // The editor clears it: what was published before is skipped, too.
    engine.publish (FakeEngine::at (engine.phase), 40);
    radar.clearTrail();
    EXPECT_EQ (radar.getTrailSize(), 0);
    engine.frames (radar, 1, 0.0f);
    EXPECT_EQ (radar.getTrailSize(), 8);

    // The processor marks a jump (a program change, a restored state).
    engine.readout.positions.markJump();
    // The frame that meets the mark empties the trail and adds none of its own 8 points; the path
    // resumes with the next frame.
    engine.frames (radar, 1, 0.0f);
    EXPECT_EQ (radar.getTrailSize(), 0);
    engine.frames (radar, 1, 0.0f);
    EXPECT_EQ (radar.getTrailSize(), 8);

    // A step no trajectory makes within one point breaks the path there.
    engine.publish ({ -0.7f, -0.7f }, 3);
    // The source was near (0.12, 0.77), so this step is about 1.68 long against the usual 0.012.
    // The old path is dropped and just the 3 new points remain.
    radar.pushFrame (engine.readout, engine.settings);
    EXPECT_EQ (radar.getTrailSize(), 3);

    // A reader far behind gets the newest points the ring still holds, never torn ones.
    engine.publish ({ 0.1f, 0.2f }, 3 * PositionRing::capacity);
    radar.pushFrame (engine.readout, engine.settings);
    EXPECT_EQ (radar.getTrailSize(), TaviRadarComponent::trailCapacity);
    // The highest index is the oldest point. Finding the new value there, bit for bit, shows that
    // the whole trail was refilled from the ring.
    EXPECT_EQ (radar.getTrailPoint (TaviRadarComponent::trailCapacity - 1), juce::Point<float> (0.1f, 0.2f));
}

TEST (Radar, SnapshotModes)
{
    struct Case { const char* name; bool dual, bypass; float level, radius; };
    const Case cases[] {
        { "radar-single", false, false, 0.0f, 0.78f },
        { "radar-dual", true, false, 0.8f, 0.78f },
        { "radar-bypass", true, true, 0.5f, 0.78f },
        { "radar-no-ring", false, false, 0.0f, 0.02f },
    };

    for (const auto& c : cases)
    {
        TaviRadarComponent radar;
        radar.setSize (752, 340);
        pushFrames (radar, 30, c.level, c.dual, c.bypass, c.radius);
        const auto image = EditorTest::snapshot (radar, c.name, 1.0f);
        EXPECT_GT (EditorTest::coverage (image), 0.005) << c.name;

        // The source dot at the last position is drawn (dimmed under bypass).
        const float phase = 0.12f * 29;
        const float R = 340 * 0.405f;
        const auto dot = image.getPixelAt (juce::roundToInt (376 + R * 0.78f * std::sin (phase)),
                                           juce::roundToInt (172 - R * 0.78f * std::cos (phase)));
        EXPECT_GT (dot.getBrightness(), c.bypass ? 0.2f : 0.85f) << c.name;
        // Brightness does not exceed 1, so the upper bound has an effect just under bypass, where
        // it checks the dimming.
        EXPECT_LT (dot.getBrightness(), c.bypass ? 0.6f : 1.01f) << c.name;

        if (c.dual && ! c.bypass)
            EditorTest::expectMatchesGolden (image, "radar-dual");
    }
}
