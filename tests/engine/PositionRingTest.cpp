#include "EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Tavi::EngineTesting
{
namespace
{

std::vector<PositionRing::Point> readAll (const PositionRing& ring, std::uint64_t& cursor)
{
    std::vector<PositionRing::Point> points ((size_t) PositionRing::capacity);
    points.resize ((size_t) ring.readSince (cursor, points.data(), PositionRing::capacity));
    return points;
}

// One point every 1/500 s of audio, whatever the runs the samples come in: the sample at the end
// of each interval, counted across runs.
TEST (PositionRing, OnePointPerIntervalAcrossRuns)
{
    struct Case { double rate; int interval; };
    for (const auto& c : { Case { 48000.0, 96 }, Case { 44100.0, 88 }, Case { 96000.0, 192 }, Case { 8000.0, 16 } })
    {
        SCOPED_TRACE (c.rate);
        PositionRing ring;
        std::vector<float> x (4000), y (4000);
        for (size_t i = 0; i < x.size(); ++i)
        {
            x[i] = (float) i;
            y[i] = -(float) i;
        }

        int start = 0;
        for (const int run : { 64, 37, 512, 1, 95, 2000, 1291 })
        {
            ring.publish (x.data() + start, y.data() + start, run, c.rate);
            start += run;
        }
        ASSERT_EQ (start, 4000);

        std::uint64_t cursor = 0;
        const auto points = readAll (ring, cursor);
        ASSERT_EQ ((int) points.size(), 4000 / c.interval);
        for (size_t k = 0; k < points.size(); ++k)
        {
            EXPECT_EQ (points[k].x, (float) ((int) (k + 1) * c.interval - 1));
            EXPECT_EQ (points[k].y, -points[k].x);
        }
        EXPECT_EQ (cursor, ring.getWriteCount());
        EXPECT_TRUE (readAll (ring, cursor).empty()) << "nothing new";
    }
}

// A reader that fell behind gets the newest points the ring holds; one that asks for fewer gets
// the newest of them.
TEST (PositionRing, ReadersBehindGetTheNewest)
{
    PositionRing ring;
    std::vector<float> x (3 * PositionRing::capacity), y (x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) i;
    ring.publish (x.data(), y.data(), (int) x.size(), PositionRing::pointsPerSecond);

    std::uint64_t cursor = 0;
    const auto held = readAll (ring, cursor);
    ASSERT_EQ ((int) held.size(), PositionRing::capacity - 1); // the slot the writer would take next is not trusted
    EXPECT_EQ (held.back().x, x.back());
    EXPECT_EQ (held.front().x, x.back() - (float) (PositionRing::capacity - 2));

    std::uint64_t late = ring.getWriteCount() - 10;
    PositionRing::Point few[4];
    ASSERT_EQ (ring.readSince (late, few, 4), 4);
    EXPECT_EQ (few[3].x, x.back());
    EXPECT_EQ (few[0].x, x.back() - 3.0f);

    EXPECT_EQ (ring.getJumpCount(), 0u);
    ring.markJump();
    EXPECT_EQ (ring.getJumpCount(), 1u);
}

// A writer and a reader on two threads: every point read is one that was written, in order.
TEST (PositionRing, ConcurrentReadsAreNeverTorn)
{
    PositionRing ring;
    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        float x[64], y[64];
        for (int block = 0; block < 4000; ++block)
        {
            for (int i = 0; i < 64; ++i)
            {
                x[i] = (float) (block * 64 + i);
                y[i] = -x[i];
            }
            ring.publish (x, y, 64, PositionRing::pointsPerSecond);
        }
        done = true;
    });

    std::uint64_t cursor = 0;
    float last = -1.0f;
    long points = 0;
    std::vector<PositionRing::Point> buffer ((size_t) PositionRing::capacity);
    while (! done.load() || cursor < ring.getWriteCount())
    {
        const int n = ring.readSince (cursor, buffer.data(), PositionRing::capacity);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (buffer[(size_t) k].y, -buffer[(size_t) k].x);
            ASSERT_GT (buffer[(size_t) k].x, last);
            if (k > 0)
                ASSERT_EQ (buffer[(size_t) k].x, buffer[(size_t) k - 1].x + 1.0f) << "a run without gaps";
            last = buffer[(size_t) k].x;
        }
        points += n;
    }
    writer.join();
    EXPECT_GT (points, 0);
    EXPECT_EQ (last, 4000.0f * 64.0f - 1.0f);
}

// The engine publishes the source's path as it renders: a second of audio, 500 points, ending
// where the read-out says the source is.
TEST (PositionRing, TheEnginePublishesItsPath)
{
    EngineRig rig;
    rig.settings.mode = 0; // ORBIT
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    for (int block = 0; block < 100; ++block)
        rig.process (buffer);

    std::uint64_t cursor = 0;
    const auto points = readAll (rig.readout.positions, cursor);
    ASSERT_EQ (points.size(), 500u);
    const auto& last = points.back();
    EXPECT_FLOAT_EQ (last.x, EngineReadout::load (rig.readout.sourceX));
    EXPECT_FLOAT_EQ (last.y, EngineReadout::load (rig.readout.sourceY));
    EXPECT_GT (std::abs (points.front().x - last.x) + std::abs (points.front().y - last.y), 0.01f) << "it moved";
}

} // namespace
} // namespace Tavi::EngineTesting
