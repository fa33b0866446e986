/*
 * Exercises the MIDI mapping table on its own, with no processor around it. Blocks go in through
 * processMidiBuffer with a hand-made time, and takePending returns and clears the trigger bits and
 * continuous values they caused. Around that path the tests cover learning, where the next message
 * becomes a mapping instead of being matched, as well as editing, saving and restoring. The last
 * two run edits against a second thread and compare the polled view with the guarded entries after
 * each kind of write.
 */
#include "modulation/KnobLfoSlot.h"
#include "modulation/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tavi;
using namespace Tavi::Testing;

namespace
{
    constexpr std::uint32_t t0 = 100000; // a counter well past start-up, as the real one is

    // Plain ints, because mappings store the kind as a number and can also hold kinds that the
    // enum does not know.
    constexpr int mutateKind = kindOf (MidiTargetKind::Mutate);
    constexpr int radiusKind = kindOf (MidiTargetKind::Radius);
    constexpr int depthKind = kindOf (MidiTargetKind::Depth);
    constexpr int mixKind = kindOf (MidiTargetKind::Mix);

    // Counts the active flags rather than the size of the copy, since a removed mapping leaves an
    // inactive entry in its place.
    int activeCount (const MidiMappingTable& table)
    {
        int n = 0;
        for (const auto& e : table.getEntriesCopy())
            n += e.active ? 1 : 0;
        return n;
    }
} // namespace

TEST (MidiMappingTable, TriggersNeedARisingEdgeOutsideTheDebounceTime)
{
    // One message, its time relative to t0, and whether it must trigger. Steps build on each
    // other, because edge and debounce depend on what came before.
    struct Step
    {
        juce::MidiMessage message;
        std::uint32_t atMs;
        bool fires;
    };
    struct Case
    {
        const char* name;
        MapAttributes map;
        std::uint32_t bit;
        std::vector<Step> steps;
    };

    // A note-on with velocity 0 counts as a note-off in MIDI, so note (0) must not fire.
    const auto note = [] (int velocity) { return juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity); };
    const auto bend = [] (int position) { return juce::MidiMessage::pitchWheel (1, position); };

    // A controller fires when it rises to 64 or more. A rise swallowed by the debounce still
    // counts as high: 90 comes 30 ms after a trigger and is dropped, and 110 at 200 ms does not
    // fire either, until 63 lowers it and 64 fires. Each matching note-on counts as an edge of its
    // own, and a swallowed one does not restart the wait: 55 ms fails, 56 ms fires. For pitch bend
    // exactly 70 ms is still too soon, as the steps at 170 and 310 show.
    const std::vector<Case> cases {
        { "controller, 100 ms apart",
          { .src = 0, .num = 20, .kind = mutateKind },
          MidiTriggerBits::mutate,
          { { cc (20, 0), 0, false }, { cc (20, 100), 100, true }, { cc (20, 120), 200, false },
            { cc (20, 10), 300, false }, { cc (20, 90), 400, true } } },
        { "controller, rise 30 ms after a trigger",
          { .src = 0, .num = 20, .kind = mutateKind },
          MidiTriggerBits::mutate,
          { { cc (20, 0), 0, false }, { cc (20, 100), 100, true }, { cc (20, 10), 115, false },
            { cc (20, 90), 130, false }, { cc (20, 110), 200, false }, { cc (20, 63), 300, false },
            { cc (20, 64), 400, true } } },
        { "note-ons at least 56 ms apart",
          { .src = 1, .num = 60, .kind = kindOf (MidiTargetKind::NextPreset) },
          MidiTriggerBits::nextPreset,
          { { note (100), 0, true }, { note (1), 55, false }, { note (100), 56, true },
            { juce::MidiMessage::noteOff (1, 60, (juce::uint8) 64), 200, false }, { note (0), 300, false },
            { juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 400, false }, { note (127), 500, true } } },
        { "pitch bend crossing 12000, 70 ms debounce",
          { .src = 2, .num = 5, .kind = kindOf (MidiTargetKind::BypassToggle) },
          MidiTriggerBits::bypassToggle,
          { { bend (8192), 0, false }, { bend (12000), 100, true }, { bend (16000), 120, false },
            { bend (11999), 130, false }, { bend (12000), 170, false }, { bend (0), 200, false },
            { bend (13000), 240, true }, { bend (0), 260, false }, { bend (16383), 310, false } } },
        { "mode trigger shifts by the sub-index",
          { .src = 0, .num = 1, .kind = kindOf (MidiTargetKind::Mode), .sub = 3 },
          MidiTriggerBits::firstMode << 3,
          { { cc (1, 127), 0, true } } },
    };

    for (const auto& c : cases)
    {
        // A new table for each case, so no edge or debounce history leaks from one case to the
        // next.
        MidiMappingTable table;
        table.readMappingsTree (mappingsTree ({ c.map }));

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            table.processMidiBuffer (bufferOf ({ step.message }), t0 + step.atMs);
            // Taken after every step, so a bit can only come from the message just sent. Comparing
            // the whole word also catches a wrong trigger firing beside the right one.
            const auto pending = table.takePending();
            EXPECT_EQ (pending.triggers, step.fires ? c.bit : 0u) << c.name << ", step " << i;
            EXPECT_EQ (pending.valueBits, 0u);
        }
    }
}

TEST (MidiMappingTable, UnknownKindsAndModesMatchWithoutEffect)
{
    MidiMappingTable table;
    // All three listen to controller 1, so one message reaches each of them. Mode 6, kind 42 and
    // kind -3 have no effect, but they are kept as entries; only kind 0 is dropped on restore.
    table.readMappingsTree (mappingsTree ({ { .num = 1, .kind = kindOf (MidiTargetKind::Mode), .sub = 6 },
                                            { .num = 1, .kind = 42 },
                                            { .num = 1, .kind = -3 } }));
    table.processMidiBuffer (bufferOf ({ cc (1, 127) }), t0);
    const auto pending = table.takePending();
    EXPECT_EQ (pending.triggers, 0u);
    EXPECT_EQ (pending.valueBits, 0u);
    EXPECT_EQ (activeCount (table), 3);
}

TEST (MidiMappingTable, ContinuousValues)
{
    MidiMappingTable table;
    // A channel left out is 0 and hears every channel, which is why controller 7 on channel 9
    // still matches below.
    table.readMappingsTree (mappingsTree ({
        { .src = 0, .num = 7, .inv = true, .kind = radiusKind },
        { .src = 0, .num = 7, .kind = depthKind },                // same source, second target
        { .src = 2, .num = 99, .kind = kindOf (MidiTargetKind::PositionX) }, // number ignored for pitch bend
        { .src = 1, .ch = 3, .num = 60, .kind = mixKind },          // channel 3 only
        { .src = 0, .num = 8, .kind = kindOf (MidiTargetKind::MonoBass) },
    }));

    // The note on channel 4 must be ignored and the one on channel 3 taken, so Mix gets 100/127
    // and not 10/127. Controller 8 comes twice in one block to show that only its newest value is
    // kept.
    table.processMidiBuffer (bufferOf ({ cc (7, 64, 9), juce::MidiMessage::pitchWheel (2, 8192),
                                         juce::MidiMessage::noteOn (4, 60, (juce::uint8) 10),
                                         juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), cc (8, 10),
                                         cc (8, 127) }),
                             t0);
    const auto p = table.takePending();

    // A bit and its slot in values share the same index. Only slots whose bit is set carry a new
    // value.
    EXPECT_EQ (p.valueBits, (1u << valueIndex (MidiTargetKind::Radius)) | (1u << valueIndex (MidiTargetKind::Depth))
                                | (1u << valueIndex (MidiTargetKind::PositionX)) | (1u << valueIndex (MidiTargetKind::Mix))
                                | (1u << valueIndex (MidiTargetKind::MonoBass)));
    EXPECT_FLOAT_EQ (p.values[(size_t) valueIndex (MidiTargetKind::Radius)], 1.0f - 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (p.values[(size_t) valueIndex (MidiTargetKind::Depth)], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (p.values[(size_t) valueIndex (MidiTargetKind::PositionX)], 8192.0f / 16383.0f);
    // The wheel has 16384 positions, so its rest position 8192 lies just above the middle:
    // 8192/16383 is about 0.50003.
    EXPECT_GT (p.values[(size_t) valueIndex (MidiTargetKind::PositionX)], 0.5f);
    EXPECT_FLOAT_EQ (p.values[(size_t) valueIndex (MidiTargetKind::Mix)], 100.0f / 127.0f);
    EXPECT_FLOAT_EQ (p.values[(size_t) valueIndex (MidiTargetKind::MonoBass)], 1.0f) << "the later message wins";
    EXPECT_EQ (p.triggers, 0u);

    EXPECT_EQ (table.takePending().valueBits, 0u) << "taking empties the set";
}

TEST (MidiMappingTable, LearnAddsMovesAndConsumes)
{
    MidiMappingTable table;
    table.armLearn (radiusKind, 0);
    EXPECT_TRUE (table.learnArmed);

    // Both messages sit in one block on purpose. The first creates the mapping and is used up, and
    // the second is already matched by it, giving 91/127 and not 90/127.
    table.processMidiBuffer (bufferOf ({ cc (7, 90, 5), cc (7, 91, 5) }), t0);
    auto pending = table.takePending();
    EXPECT_EQ (pending.triggers, MidiTriggerBits::learned);
    EXPECT_EQ (pending.valueBits, 1u << valueIndex (MidiTargetKind::Radius)) << "only the second message is matched";
    EXPECT_FLOAT_EQ (pending.values[(size_t) valueIndex (MidiTargetKind::Radius)], 91.0f / 127.0f);
    EXPECT_FALSE (table.learnArmed);
    // A default MidiTarget has kind 0 and means no target. Learning clears the armed target but
    // leaves the shown one.
    EXPECT_EQ (table.getLearnTarget(), MidiTarget {});
    EXPECT_EQ (table.getShownTarget(), (MidiTarget { radiusKind, 0 }));

    auto entries = table.getEntriesCopy();
    EXPECT_TRUE (entries[0].active);
    EXPECT_EQ (entries[0].source, 0);
    EXPECT_EQ (entries[0].channel, 0) << "learned mappings listen on every channel";
    EXPECT_EQ (entries[0].number, 7);
    EXPECT_FALSE (entries[0].invert);
    EXPECT_EQ (entries[0].target(), (MidiTarget { radiusKind, 0 }));

    // The same controller learned for another target adds a second mapping.
    table.armLearn (depthKind, 0);
    table.processMidiBuffer (bufferOf ({ cc (7, 1) }), t0);
    EXPECT_EQ (activeCount (table), 2);

    // With two Radius mappings, re-learning Radius moves only the first one.
    table.readMappingsTree (mappingsTree ({ { .num = 7, .inv = true, .kind = radiusKind },
                                            { .num = 8, .kind = radiusKind } }));
    // A target that already has a mapping gets that mapping moved instead of a new one: the first
    // entry goes from controller 7 to note 64, and the second keeps controller 8.
    table.armLearn (radiusKind, 0);
    table.processMidiBuffer (bufferOf ({ juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90) }), t0);
    entries = table.getEntriesCopy();
    EXPECT_EQ (entries[0].source, 1);
    EXPECT_EQ (entries[0].number, 64);
    EXPECT_TRUE (entries[0].invert) << "invert is kept";
    EXPECT_EQ (entries[1].source, 0);
    EXPECT_EQ (entries[1].number, 8);
    EXPECT_EQ (activeCount (table), 2);
}

TEST (MidiMappingTable, LearnIntoAFullTableStoresNothing)
{
    juce::ValueTree tree ("MidiMappings");
    // Fills every entry, so there is no free one left and no Radius mapping that could be moved.
    for (int i = 0; i < MidiMappingTable::maxMappings; ++i)
        tree.appendChild (mapTree ({ .num = i, .kind = mixKind }), nullptr);

    MidiMappingTable table;
    table.readMappingsTree (tree);
    const auto before = table.getEntriesCopy();

    table.armLearn (radiusKind, 0);
    // Controller 5 is already mapped to Mix by entry 5. No value may appear even so, because an
    // armed table uses up the message whether or not it can store the mapping.
    table.processMidiBuffer (bufferOf ({ cc (5, 100) }), t0);

    const auto pending = table.takePending();
    EXPECT_EQ (pending.triggers, MidiTriggerBits::learned);
    EXPECT_EQ (pending.valueBits, 0u) << "the learned message is not matched";
    EXPECT_FALSE (table.learnArmed);
    const auto after = table.getEntriesCopy();
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i].target(), before[i].target()) << i;
}

TEST (MidiMappingTable, ArmingCancellingAndEditing)
{
    MidiMappingTable table;
    table.armLearn (0, 0);
    EXPECT_FALSE (table.learnArmed) << "kind 0 never arms";

    table.mapModeActive = true;
    table.armLearn (kindOf (MidiTargetKind::Mode), 4);
    EXPECT_EQ (table.getShownTarget(), (MidiTarget { kindOf (MidiTargetKind::Mode), 4 }));
    // Cancelling resets everything: map mode, the armed state and both targets. disarmLearn()
    // further down is the milder form and clears only the armed state and its target.
    table.cancelLearn();
    EXPECT_FALSE (table.mapModeActive);
    EXPECT_FALSE (table.learnArmed);
    EXPECT_EQ (table.getLearnTarget(), MidiTarget {});
    EXPECT_EQ (table.getShownTarget(), MidiTarget {});

    table.armLearn (radiusKind, 0);
    table.disarmLearn();
    EXPECT_FALSE (table.learnArmed);
    EXPECT_EQ (table.getLearnTarget(), MidiTarget {});
    EXPECT_EQ (table.getShownTarget(), (MidiTarget { radiusKind, 0 })) << "disarming keeps the shown target";
    // Arming by itself creates no mapping; that takes a message.
    EXPECT_FALSE (table.hasAnyMapping());

    table.readMappingsTree (mappingsTree ({ { .num = 1, .kind = radiusKind },
                                            { .num = 2, .kind = radiusKind },
                                            { .num = 3, .kind = kindOf (MidiTargetKind::Mode), .sub = 1 },
                                            { .num = 4, .kind = kindOf (MidiTargetKind::Mode), .sub = 2 } }));
    EXPECT_TRUE (table.hasAnyMapping());
    // Returns the first match in table order, here controller 1 although controller 2 also drives
    // Radius. The result is optional and empty when nothing matches, as for mode 3 below.
    EXPECT_EQ (table.findMappingFor (radiusKind, 0)->number, 1);
    EXPECT_FALSE (table.findMappingFor (kindOf (MidiTargetKind::Mode), 3).has_value());

    // Unlike the lookup, this acts on every mapping of the target, so both Radius entries flip.
    table.toggleInvertFor (radiusKind, 0);
    auto e = table.getEntriesCopy();
    EXPECT_TRUE (e[0].invert && e[1].invert);
    EXPECT_FALSE (e[2].invert || e[3].invert);

    // Kind and sub-index must both match, so mode 1 survives. The entry is only made inactive and
    // the others keep their positions.
    table.removeMappingsFor (kindOf (MidiTargetKind::Mode), 2);
    e = table.getEntriesCopy();
    EXPECT_TRUE (e[2].active);
    EXPECT_FALSE (e[3].active);

    table.clearAllMappings();
    EXPECT_EQ (activeCount (table), 0);
}

TEST (MidiMappingTable, RestoreClampsAndSkips)
{
    juce::ValueTree tree ("MidiMappings");
    // Source 5, channel 17 and number 200 are pulled back to 2, 16 and 127. The sub-index is kept
    // as it is, so 9 stays 9.
    tree.appendChild (mapTree ({ .src = 5, .ch = 17, .num = 200, .kind = radiusKind, .sub = 9 }), nullptr);
    tree.appendChild (mapTree ({ .num = 3, .kind = 0 }), nullptr); // takes no entry
    tree.appendChild (juce::ValueTree ("Other"), nullptr);
    tree.appendChild (mapTree ({ .src = -1, .ch = -4, .num = -9, .inv = true, .kind = mixKind }), nullptr);
    tree.appendChild (juce::ValueTree ("Map"), nullptr); // no attributes: kind 0, dropped
    juce::ValueTree sparse ("Map");
    // Only the kind is given; the other attributes fall back to 0 and no inversion.
    sparse.setProperty ("kind", depthKind, nullptr);
    tree.appendChild (sparse, nullptr);

    MidiMappingTable table;
    table.readMappingsTree (tree);
    const auto e = table.getEntriesCopy();

    struct Expected
    {
        int source, channel, number;
        bool invert;
        int kind, sub;
    };
    // Six children give three entries. Skipped children leave no gap, so the expected entries sit
    // at 0, 1 and 2.
    const Expected expected[] { { 2, 16, 127, false, radiusKind, 9 }, { 0, 0, 0, true, mixKind, 0 },
                                { 0, 0, 0, false, depthKind, 0 } };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& x = expected[i];
        EXPECT_TRUE (e[i].active) << i;
        EXPECT_EQ (e[i].source, x.source) << i;
        EXPECT_EQ (e[i].channel, x.channel) << i;
        EXPECT_EQ (e[i].number, x.number) << i;
        EXPECT_EQ (e[i].invert, x.invert) << i;
        EXPECT_EQ (e[i].target(), (MidiTarget { x.kind, x.sub })) << i;
        // -1 stands for no value seen yet and counts as low. That is how a first controller value
        // of 127 can trigger without a lower one before it.
        EXPECT_EQ (e[i].lastValue, -1);
        EXPECT_EQ (e[i].lastTriggerMs, 0u);
    }
    EXPECT_EQ (activeCount (table), 3);

    table.readMappingsTree (juce::ValueTree());
    EXPECT_EQ (activeCount (table), 0) << "an invalid tree empties the table";
}

TEST (MidiMappingTable, SavedFormAndTheLimitOf64)
{
    juce::ValueTree tree ("MidiMappings");
    // The attributes stay inside their limits and the kind runs from 1 to 18, never 0, so nothing
    // is clamped or skipped. What remains to be tested is the cut from 70 children to 64.
    for (int i = 0; i < 70; ++i)
        tree.appendChild (mapTree ({ .src = i % 3, .ch = i % 17, .num = i, .inv = i % 2 == 0, .kind = 1 + i % 18,
                                     .sub = i % 6 }),
                          nullptr);

    MidiMappingTable table;
    table.armLearn (radiusKind, 0);
    table.readMappingsTree (tree);
    EXPECT_TRUE (table.learnArmed) << "restoring leaves learning alone";
    EXPECT_EQ (activeCount (table), 64);

    const auto written = table.writeMappingsTree();
    // Stops the test here on a wrong count, since the loop below relies on 64 children.
    ASSERT_EQ (written.getNumChildren(), 64);
    // The first 64 children come back unchanged and in order, so it is the surplus at the end that
    // gets dropped.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (written.getChild (i).isEquivalentTo (tree.getChild (i))) << i;

    // Pins the exact text, including attribute names, their order and the inversion written as 1.
    // Renaming an attribute would break reading of state that is already saved.
    const auto xml = written.getChild (0).createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Map src=\"0\" ch=\"0\" num=\"0\" inv=\"1\" kind=\"1\" sub=\"0\"/>");
}

TEST (MidiMappingTable, TargetLabels)
{
    EXPECT_EQ (midiTargetLabel ({ kindOf (MidiTargetKind::Mode), 1 }), "Mode: FIGURE-8");
    EXPECT_EQ (midiTargetLabel ({ kindOf (MidiTargetKind::Rate), 0 }), "Speed");
    EXPECT_EQ (midiTargetLabel ({ kindOf (MidiTargetKind::PositionY), 0 }), "Radar Position Y");
    // A knob slot converted to a target must lead to the same kind of label as a target built by
    // hand.
    EXPECT_EQ (midiTargetLabel (knobTarget ((int) KnobSlot::MonoBass)), "Mono Bass");
    EXPECT_EQ (midiTargetLabel ({ 0, 0 }), "");
}

TEST (MidiMappingTable, EditsWhileTheAudioThreadMatchesAndLearns)
{
    MidiMappingTable table;
    const auto tree = mappingsTree ({ { .num = 1, .kind = radiusKind }, { .num = 2, .kind = mutateKind } });
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        std::uint32_t now = t0;
        while (! done)
        {
            const auto block = bufferOf ({ cc (1, (int) (now % 128)), cc (2, (int) (now % 2) * 127), cc (3, 5) });
            // Each block moves the time on by 60 ms. The table is the only thing both threads
            // write here, apart from the stop flag, which is atomic.
            table.processMidiBuffer (block, now += 60);
        }
    });

    // Each round restores, arms, inverts, saves, reads and cancels while blocks keep arriving, so
    // any of these calls may fall before, between or after matching.
    for (int i = 0; i < 2000; ++i)
    {
        table.readMappingsTree (tree);
        table.armLearn (depthKind, 0);
        table.toggleInvertFor (radiusKind, 0);
        const auto written = table.writeMappingsTree();
        // At least 2 and not exactly 2: the other thread may have learned a Depth mapping between
        // arming and this call.
        EXPECT_GE (written.getNumChildren(), 2);
        EXPECT_LE (table.getEntriesCopy().size(), 64u);
        table.takePending();
        table.cancelLearn();
    }
    done = true;
    audio.join();

    // With the thread joined and learning cancelled, a restore must wipe out any learned mapping
    // and flipped inversion, so the written tree equals the source exactly.
    table.readMappingsTree (tree);
    EXPECT_TRUE (table.writeMappingsTree().isEquivalentTo (tree));
}

TEST (MidiMappingTable, PublishedViewFollowsEveryWrite)
{
    // What the editor polls without the lock must equal what the lock guards, after each writer.
    MidiMappingTable table;
    const auto expectViewMatches = [&table] (const char* after) {
        // Adds the name of the last write to any failure below, since the same checks run after
        // each one.
        SCOPED_TRACE (after);
        const auto view = table.getView();
        const auto entries = table.getEntriesCopy();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            const auto& v = view.entries[i];
            EXPECT_EQ (v.active, e.active) << i;
            // For an inactive entry only the flag has to agree; its other fields may differ
            // between view and entries.
            if (e.active)
                EXPECT_TRUE (v.source == e.source && v.channel == e.channel && v.number == e.number
                             && v.invert == e.invert && v.target() == e.target()) << i;
        }
        EXPECT_EQ (view.learnTarget, table.getLearnTarget());
        EXPECT_EQ (view.shownTarget, table.getShownTarget());
        EXPECT_EQ (view.activeCount, activeCount (table));
        EXPECT_EQ (table.countActiveMappings(), activeCount (table));
    };

    expectViewMatches ("construction");
    table.readMappingsTree (mappingsTree ({ { .ch = 3, .num = 1, .kind = radiusKind }, { .num = 2, .kind = depthKind } }));
    expectViewMatches ("a restore");
    table.armLearn (mixKind, 0);
    expectViewMatches ("arming");
    // The only write here that comes from block processing and not from an editing call. It adds
    // the Mix mapping, clears the learn target and changes the count, and the view must show all
    // of that.
    table.processMidiBuffer (bufferOf ({ cc (9, 40) }), t0);
    expectViewMatches ("learning on the audio thread");
    table.toggleInvertFor (radiusKind, 0);
    expectViewMatches ("inverting");
    table.removeMappingsFor (depthKind, 0);
    expectViewMatches ("removing");
    table.disarmLearn();
    expectViewMatches ("disarming");
    table.cancelLearn();
    expectViewMatches ("cancelling");
    table.clearAllMappings();
    expectViewMatches ("clearing");
    // Empty braces make an invalid tree, which is accepted and leaves an empty table.
    table.readMappingsTree ({});
    expectViewMatches ("an invalid restore");
}
