/*
 * Tests the path of a parameter change from the plug-in to the host: the forwarder listens to the
 * processor and pushes gestures and values into a queue, which is then drained into a callback.
 * The queue tests cover order, refusal, overflow, several writers at once and draining without
 * allocation. The forwarder tests check that the plug-in's own changes are queued, while those the
 * host is just applying are not.
 */
#include "formats/ClapAllocationProbe.h"
#include "formats/clap/ClapParamChangeForwarder.h"
#include "formats/clap/ClapParamChangeQueue.h"
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace Tavi::Testing
{

using Clap::ParamChange;
using Clap::ParamChangeForwarder;
using Clap::ParamChangeQueue;
using Kind = ParamChange::Kind;

namespace
{
    // Returning true accepts a change and removes it from the queue, so this empties the queue in
    // order.
    std::vector<ParamChange> drainAll (ParamChangeQueue& queue)
    {
        std::vector<ParamChange> out;
        queue.drain ([&] (const ParamChange& c)
        {
            out.push_back (c);
            return true;
        });
        return out;
    }

    // Every gesture begin is closed by an end for the same parameter, and none is nested.
    void expectBalancedGestures (const std::vector<ParamChange>& changes)
    {
        // Counts the open gestures per parameter, starting at 0. A begin must raise the count to
        // exactly 1 and an end must bring it back to 0, so begin, begin fails at 2 and a lone end
        // fails at -1.
        std::map<int, int> open;
        for (const auto& c : changes)
        {
            if (c.kind == Kind::gestureBegin)
            {
                EXPECT_EQ (++open[c.index], 1) << "nested begin on " << c.index;
            }
            if (c.kind == Kind::gestureEnd)
            {
                EXPECT_EQ (--open[c.index], 0) << "end without begin on " << c.index;
            }
        }
        for (const auto& [index, count] : open)
            EXPECT_EQ (count, 0) << "gesture left open on " << index;
    }
} // namespace

TEST (ClapParamChangeQueue, DeliversChangesInOrderAndKeepsRefusedOnes)
{
    // The queue serves 16 parameters, so the valid indices are 0 to 15 and 16 is refused below.
    ParamChangeQueue queue (16);
    EXPECT_TRUE (queue.pushGestureBegin (4));
    EXPECT_TRUE (queue.pushValue (4, 0.25f));
    EXPECT_TRUE (queue.pushValue (4, 0.5f));
    EXPECT_TRUE (queue.pushGestureEnd (4));
    EXPECT_FALSE (queue.pushValue (16, 1.0f)) << "no such parameter";
    EXPECT_FALSE (queue.pushGestureEnd (7)) << "no gesture open on 7";

    // The host's list is full after two events: the rest waits for the next drain.
    int accepted = 0;
    // The callback accepts the begin and the first value and refuses its third call. The refused
    // change is not lost: with the end behind it, two remain queued.
    EXPECT_EQ (queue.drain ([&] (const ParamChange&) { return ++accepted <= 2; }), 2);
    EXPECT_EQ (queue.getNumQueued(), 2);

    const auto rest = drainAll (queue);
    ASSERT_EQ (rest.size(), 2u);
    EXPECT_EQ (rest[0].kind, Kind::value);
    EXPECT_FLOAT_EQ (rest[0].normalised, 0.5f);
    EXPECT_EQ (rest[1].kind, Kind::gestureEnd);
    EXPECT_EQ (rest[1].index, 4);
}

TEST (ClapParamChangeQueue, OverflowDropsValuesButNeverLeavesAGestureOpen)
{
    ParamChangeQueue queue (16);

    // Open gestures on every parameter, then flood values until the queue is full.
    for (int p = 0; p < 16; ++p)
        ASSERT_TRUE (queue.pushGestureBegin (p));
    int pushed = 0;
    // The loop ends at the first refused value, so pushed counts only the accepted ones.
    while (queue.pushValue (pushed % 16, 0.5f))
        ++pushed;
    // The 16 queued begins and the room for their 16 ends take 32 places, which is within the
    // allowance of 40.
    EXPECT_GT (pushed, ParamChangeQueue::capacity - 40);
    EXPECT_TRUE (queue.takeDroppedValues());
    EXPECT_FALSE (queue.takeDroppedValues()) << "reported once";

    // A new gesture is dropped whole; the ends of the open ones still fit.
    EXPECT_FALSE (queue.pushGestureBegin (3));
    // Parameter 3 already has a gesture open from the start. The refused begin takes the next end
    // with it, and the end after that, in the loop below, closes the gesture that was queued.
    EXPECT_FALSE (queue.pushGestureEnd (3));
    for (int p = 0; p < 16; ++p)
        EXPECT_TRUE (queue.pushGestureEnd (p));

    const auto changes = drainAll (queue);
    expectBalancedGestures (changes);
    EXPECT_EQ (queue.getNumQueued(), 0);
}

TEST (ClapParamChangeQueue, ManyWritersOneReaderLoseNothingThatFits)
{
    ParamChangeQueue queue (16);
    std::vector<ParamChange> received;
    // The writers send 4 × 500 × 3 = 6000 changes, so the vector never has to grow while the
    // reader runs.
    received.reserve (8000);
    std::atomic<bool> writing { true };
    std::atomic<int> accepted { 0 };

    std::thread reader ([&]
    {
        // Checking the queue as well as the flag makes the reader take what is still waiting after
        // the last writer has finished.
        while (writing.load() || queue.getNumQueued() > 0)
            queue.drain ([&] (const ParamChange& c)
            {
                received.push_back (c);
                return true;
            });
    });

    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back ([&, w]
        {
            for (int i = 0; i < 500; ++i)
            {
                // Each writer has four parameters of its own, for example 8 to 11 for writer 2. No
                // two threads share a gesture, so the balance can be checked per parameter
                // whatever the interleaving.
                const int p = w * 4 + i % 4;
                while (! queue.pushGestureBegin (p))
                    std::this_thread::yield();
                while (! queue.pushValue (p, (float) i / 500.0f))
                    std::this_thread::yield();
                while (! queue.pushGestureEnd (p))
                    std::this_thread::yield();
                accepted += 3;
            }
        });
    for (auto& t : writers)
        t.join();
    // The flag may fall only after all writers are joined, or the reader could find the queue
    // empty and leave too early. The received list is read only once the reader has been joined
    // too.
    writing = false;
    reader.join();

    EXPECT_EQ ((int) received.size(), accepted.load());
    expectBalancedGestures (received);
}

TEST (ClapParamChangeQueue, DrainAllocatesNothing)
{
    if (! ClapAllocationProbe::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    ParamChangeQueue queue (16);
    for (int i = 0; i < 300; ++i)
        queue.pushValue (i % 16, 0.1f);

    int count = 0;
    ClapAllocationProbe probe;
    // The condition is true on every call, so each change is accepted and counted without a
    // container that would allocate by itself.
    queue.drain ([&] (const ParamChange&) { return ++count > 0; });
    EXPECT_EQ (probe.allocations(), 0);
    EXPECT_EQ (count, 300);
}

//==================================================================================================
class ClapParamChangeForwarder : public ::testing::Test
{
protected:
    // The order of these members matters: the queue takes its size from the processor, and the
    // forwarder uses both, so it is built last and destroyed first.
    TaviAudioProcessor processor;
    ParamChangeQueue queue { (int) processor.getParameters().size() };
    ParamChangeForwarder forwarder { processor, queue };

    // The id must name an existing parameter, because the lookup result is dereferenced unchecked.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    int indexOf (const char* id) { return param (id).getParameterIndex(); }
};

TEST_F (ClapParamChangeForwarder, QueuesThePluginsOwnGesturesAndValues)
{
    int notified = 0;
    forwarder.onQueued = [&] { ++notified; };

    // Each call queues three changes, a begin, a value and an end, which makes six for the two
    // calls.
    processor.setParameterPlain ("radius", 0.25f, true);
    processor.setParameterPlain ("mode", 4.0f, true);

    const auto changes = drainAll (queue);
    ASSERT_EQ (changes.size(), 6u);
    const Kind kinds[] { Kind::gestureBegin, Kind::value, Kind::gestureEnd };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_EQ (changes[i].kind, kinds[i % 3]);
        EXPECT_EQ (changes[i].index, indexOf (i < 3 ? "radius" : "mode"));
    }
    // The queue carries normalised values, so the plain ones are converted first. Entries 1 and 4
    // are the middle ones of the two triples.
    EXPECT_FLOAT_EQ (changes[1].normalised, param ("radius").convertTo0to1 (0.25f));
    EXPECT_FLOAT_EQ (changes[4].normalised, param ("mode").convertTo0to1 (4.0f));
    // The callback runs once per queued change, begins and ends included.
    EXPECT_EQ (notified, 6);
}

TEST_F (ClapParamChangeForwarder, DoesNotEchoHostChangesOnlyOnTheApplyingThread)
{
    {
        // The guard silences the forwarder for this thread until the end of the scope, so the
        // Doppler change after the brace is queued again.
        const ParamChangeForwarder::HostChange fromHost (forwarder);
        param ("mix").setValueNotifyingHost (0.2f);

        // Meanwhile the editor moves a knob on another thread: that change is the plug-in's own.
        std::thread editor ([&] { processor.setParameterPlain ("depth", 0.1f, true); });
        // Joining inside the scope makes sure that the Depth change happens while the guard is
        // still in force.
        editor.join();
    }
    param ("doppler").setValueNotifyingHost (0.9f);

    const auto changes = drainAll (queue);
    // Depth brings three changes with its gesture, Doppler a single bare value and Mix none: 3 + 1
    // + 0 = 4.
    ASSERT_EQ (changes.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (changes[(size_t) i].index, indexOf ("depth"));
    EXPECT_EQ (changes[3].index, indexOf ("doppler"));
}

} // namespace Tavi::Testing
