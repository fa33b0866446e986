/*
 * Builds the list of factory presets from a constant table with one row per preset. The rows are
 * compact: short constants stand for modes, rates, shapes and knob slots, and a row lists just the
 * LFOs it uses. Unpacking goes in table order, copying each row's columns into a preset's settings
 * and spreading its LFO entries over a full set of knob slots. Category names come from a separate
 * list matched by position, and a finished preset is likewise looked up by its position in the
 * bank.
 */
#include "presets/FactoryPreset.h"

namespace Tavi
{

namespace
{
    // The values index the list in factoryCategories, so both must keep the same order: ambient is
    // 2 and picks "Ambient & Cinema". A new category needs an entry in both places.
    enum Category { binaural, mixing, ambient, rhythmic, rotary };
    // Cast to int here because Row::mode is an int and a scoped enumerator would not convert by
    // itself in the table.
    constexpr int orbit = (int) MotionMode::orbit, figure8 = (int) MotionMode::figureEight,
                  pendulum = (int) MotionMode::pendulum, drift = (int) MotionMode::drift, step = (int) MotionMode::step,
                  manual = (int) MotionMode::manual;
    // The position is the value that goes into a preset, counted from r1_16 as 0: r1_4 is 3, bar1
    // is 5, bars8 is 8. Inserting or moving an entry would therefore change the number behind
    // every later name. The same numbering serves the main sync rate and the rates of the LFOs.
    enum RateIndex { r1_16, r1_8, r1_8T, r1_4, r1_2, bar1, bars2, bars4, bars8 };
    constexpr bool on = true, off = false;
    // Written as the optional fifth value of an LFO entry, where it sets bipolar to false.
    constexpr bool unipolar = false;

    // One LFO entry of a preset; an entry whose slot lies outside the bank is ignored.
    struct LfoEntry
    {
        // One past the last slot, so an entry that a row leaves out is skipped by the range test
        // in makePreset. A default of 0 would instead switch on an LFO in the first slot for each
        // unused entry.
        int slot = numKnobSlots;
        // The defaults from here down apply only to values missing from the end of an entry. The
        // table's entries give slot, shape, rate and depth, so in practice it is the polarity that
        // is left to its default.
        LfoShape shape = LfoShape::Sine;
        int rate = bars2;
        float depth = 0.38f;
        // Entries without a fifth value are bipolar; the few that differ end in unipolar.
        bool bipolar = true;
    };

    // Filled by position, so the order of these fields is the order of the table's columns. Many
    // neighbours share a type, and swapping two of them, such as radius and depth, would still
    // compile while changing every preset. A new field has to be added at the same place in each
    // row. The order of the rows matters too: it becomes the order of the bank, and a preset index
    // kept in a saved state would name another preset if a row were inserted before it.
    struct Row
    {
        // Ends up as a juce::String; JUCE expects plain ASCII when it converts from a char
        // pointer, so accented letters would need explicit UTF-8 handling.
        const char* name;
        Category category;
        int mode;
        bool sync;
        RateIndex syncRate;
        // Given in every row, also where sync is on, just as syncRate is given where sync is off.
        // Both are copied, so a preset defines the two rates whichever one its sync flag selects.
        float freeHz;
        bool dualMode, reverseDir, reactOn;
        // Also filled in for rows whose mode is not manual; most of those carry the same pair, 0
        // and 0.65.
        float manualX, manualY;
        float radius, depth, doppler, air, monoBassHz, mix;
        // Room for three LFOs per preset. A row with fewer, or with empty braces, gets default
        // entries for the rest. A fourth would not compile until this size is raised.
        std::array<LfoEntry, 3> lfos;
    };

    // Plain int versions of the slot enumerators, so that they fit LfoEntry::slot and can be
    // compared with numKnobSlots.
    constexpr int Rate = (int) KnobSlot::Rate, Radius = (int) KnobSlot::Radius, Depth = (int) KnobSlot::Depth,
                  Doppler = (int) KnobSlot::Doppler, Air = (int) KnobSlot::Air, Mix = (int) KnobSlot::Mix;
    // These keep their enum type, unlike the slots above; makePreset casts the shape to int when
    // it stores it.
    constexpr auto Sine = LfoShape::Sine, Triangle = LfoShape::Triangle, Saw = LfoShape::Saw,
                   SampleHold = LfoShape::SampleHold, SmoothRandom = LfoShape::SmoothRandom;

    // name, category, mode, sync, sync rate, free Hz, dual, reverse, react, manual x, manual y,
    // radius, depth, doppler, air, mono bass Hz, mix, { LFO entries: slot, shape, rate, depth [, polarity] }
    const Row rows[] {
        { "Celestial 360 Orbit",     binaural, orbit,    on,  bars2, 0.25f, off, off, off, 0.0f,   0.65f,  0.78f, 0.74f, 0.24f, 0.3f,  110.0f, 1.0f,  {{ { Radius, SmoothRandom, bars4, 0.34f }, { Air, Sine, bars8, 0.28f } }} },
        { "Dual Mirror Choir",       binaural, orbit,    on,  bars4, 0.18f, on,  off, off, 0.0f,   0.65f,  0.84f, 0.78f, 0.18f, 0.38f, 140.0f, 1.0f,  {{ { Radius, Triangle, bars4, 0.3f }, { Depth, Sine, bars2, 0.26f } }} },
        { "Breathing Orbit Spiral",  binaural, orbit,    on,  bar1,  0.42f, off, off, off, 0.0f,   0.65f,  0.62f, 0.8f,  0.28f, 0.34f, 100.0f, 1.0f,  {{ { Radius, Sine, bars4, 0.64f }, { Doppler, Sine, bars2, 0.34f }, { Air, SmoothRandom, bars8, 0.4f } }} },
        { "Behind the Listener",     binaural, manual,   on,  bar1,  0.3f,  off, off, off, 0.0f,   -0.82f, 0.75f, 0.88f, 0.0f,  0.42f, 90.0f,  1.0f,  {} },
        { "Close-Left Whisper",      binaural, manual,   on,  bar1,  0.3f,  off, off, off, -0.78f, 0.42f,  0.65f, 0.82f, 0.0f,  0.18f, 80.0f,  1.0f,  {} },
        { "Counter-Swirl Halo",      binaural, figure8,  on,  bars2, 0.28f, on,  on,  off, 0.0f,   0.65f,  0.82f, 0.8f,  0.28f, 0.36f, 130.0f, 1.0f,  {{ { Depth, SmoothRandom, bars4, 0.3f }, { Air, Saw, bar1, 0.36f } }} },
        { "Binaural Room Anchor",    binaural, drift,    off, bars2, 0.16f, off, off, off, 0.0f,   0.65f,  0.58f, 0.76f, 0.1f,  0.44f, 100.0f, 0.85f, {{ { Depth, SmoothRandom, bars4, 0.24f }, { Air, SmoothRandom, bars8, 0.26f } }} },
        { "Pendulum Head-Halo",      binaural, pendulum, on,  bars2, 0.35f, off, off, off, 0.0f,   0.65f,  0.76f, 0.72f, 0.16f, 0.28f, 120.0f, 0.96f, {{ { Radius, Sine, bars4, 0.28f }, { Depth, Triangle, bar1, 0.42f } }} },

        { "Mono-Safe Rhodes Sweep",  mixing,   pendulum, on,  bar1,  0.45f, off, off, off, 0.0f,   0.65f,  0.6f,  0.46f, 0.06f, 0.16f, 160.0f, 0.85f, {{ { Radius, Sine, bars4, 0.26f } }} },
        { "Vocal Halo Pocket",       mixing,   pendulum, on,  bars2, 0.25f, on,  off, off, 0.0f,   0.65f,  0.48f, 0.56f, 0.04f, 0.28f, 200.0f, 0.48f, {{ { Air, Sine, bars4, 0.22f } }} },
        { "Wide Synth Cushion",      mixing,   drift,    off, bars2, 0.22f, on,  off, off, 0.0f,   0.65f,  0.68f, 0.54f, 0.08f, 0.24f, 140.0f, 0.78f, {{ { Depth, Sine, bars4, 0.28f }, { Mix, Sine, bars8, 0.22f } }} },
        { "Subtle Backing Push",     mixing,   manual,   on,  bar1,  0.3f,  off, off, off, 0.48f,  -0.32f, 0.6f,  0.62f, 0.0f,  0.32f, 150.0f, 0.75f, {} },
        { "Bass-Safe Top Shimmer",   mixing,   orbit,    on,  bar1,  0.5f,  on,  off, off, 0.0f,   0.65f,  0.72f, 0.58f, 0.12f, 0.24f, 240.0f, 0.9f,  {{ { Radius, Sine, bars4, 0.24f }, { Air, Triangle, bars2, 0.32f } }} },
        { "Acoustic Guitar Arc",     mixing,   pendulum, off, bar1,  0.32f, off, off, off, 0.0f,   0.65f,  0.54f, 0.48f, 0.05f, 0.18f, 120.0f, 0.72f, {{ { Radius, SmoothRandom, bars4, 0.2f }, { Air, SmoothRandom, bars4, 0.18f } }} },
        { "Living Pad Spreader",     mixing,   drift,    off, bars4, 0.18f, on,  off, off, 0.0f,   0.65f,  0.76f, 0.64f, 0.12f, 0.36f, 150.0f, 0.88f, {{ { Radius, SmoothRandom, bars8, 0.38f }, { Depth, Sine, bars4, 0.34f } }} },
        { "Mix-Bus Stereo Lift",     mixing,   pendulum, on,  bars4, 0.15f, on,  off, off, 0.0f,   0.65f,  0.44f, 0.4f,  0.0f,  0.16f, 210.0f, 0.32f, {{ { Depth, Sine, bars8, 0.18f } }} },

        { "Infinite Figure-8",       ambient,  figure8,  on,  bars4, 0.14f, off, off, off, 0.0f,   0.65f,  0.84f, 0.82f, 0.32f, 0.5f,  80.0f,  1.0f,  {{ { Radius, Sine, bars8, 0.36f }, { Doppler, Triangle, bars4, 0.34f }, { Air, SmoothRandom, bars4, 0.38f } }} },
        { "Zero-Gravity Drift",      ambient,  drift,    off, bars4, 0.11f, on,  off, off, 0.0f,   0.65f,  0.8f,  0.82f, 0.26f, 0.58f, 70.0f,  1.0f,  {{ { Rate, SmoothRandom, bars8, 0.3f }, { Radius, SmoothRandom, bars4, 0.42f }, { Air, Sine, bars8, 0.36f } }} },
        { "Doppler Satellite",       ambient,  orbit,    off, bars2, 0.24f, off, off, off, 0.0f,   0.65f,  0.9f,  0.86f, 0.58f, 0.46f, 60.0f,  1.0f,  {{ { Doppler, Sine, bars2, 0.52f }, { Air, Sine, bars4, 0.4f } }} },
        { "Slow Horizon Breath",     ambient,  pendulum, on,  bars8, 0.08f, on,  off, off, 0.0f,   0.65f,  0.86f, 0.78f, 0.2f,  0.44f, 90.0f,  0.78f, {{ { Air, Sine, bars4, 0.44f, unipolar }, { Mix, Sine, bars8, 0.28f, unipolar } }} },
        { "Distant Cathedral Air",   ambient,  drift,    off, bars4, 0.09f, off, on,  off, 0.0f,   0.65f,  0.9f,  0.86f, 0.16f, 0.72f, 100.0f, 0.92f, {{ { Radius, SmoothRandom, bars8, 0.3f }, { Depth, SmoothRandom, bars8, 0.28f } }} },
        { "Lunar Eclipse Swell",     ambient,  orbit,    off, bars4, 0.16f, on,  on,  off, 0.0f,   0.65f,  0.74f, 0.84f, 0.3f,  0.48f, 85.0f,  1.0f,  {{ { Rate, SmoothRandom, bars8, 0.36f }, { Air, Sine, bars2, 0.46f } }} },
        { "Submerged Sonar Halo",    ambient,  orbit,    on,  bars2, 0.2f,  off, off, off, 0.0f,   -0.35f, 0.82f, 0.88f, 0.22f, 0.54f, 95.0f,  0.94f, {{ { Depth, Saw, bar1, 0.44f }, { Air, Saw, bars2, 0.42f } }} },
        { "Nebula Spiral Bloom",     ambient,  figure8,  on,  bars2, 0.22f, on,  off, off, 0.0f,   0.65f,  0.7f,  0.74f, 0.36f, 0.46f, 75.0f,  1.0f,  {{ { Radius, Sine, bars4, 0.56f }, { Depth, Triangle, bars2, 0.42f }, { Air, Sine, bars8, 0.48f } }} },

        { "1/8 Hat Teleporter",      rhythmic, step,     on,  r1_2,  1.2f,  off, off, on,  0.0f,   0.65f,  0.76f, 0.68f, 0.14f, 0.22f, 180.0f, 0.95f, {{ { Radius, SampleHold, r1_4, 0.46f }, { Air, SampleHold, r1_2, 0.38f } }} },
        { "Transient Room Bounce",   rhythmic, pendulum, on,  r1_2,  0.9f,  off, off, on,  0.0f,   0.65f,  0.54f, 0.64f, 0.2f,  0.26f, 160.0f, 0.92f, {{ { Depth, Triangle, bar1, 0.34f }, { Air, Saw, r1_2, 0.48f } }} },
        { "Triplet Perc Scatter",    rhythmic, step,     on,  r1_8T, 2.0f,  on,  off, on,  0.0f,   0.65f,  0.84f, 0.72f, 0.18f, 0.24f, 200.0f, 0.88f, {{ { Depth, SampleHold, r1_8T, 0.42f }, { Doppler, SampleHold, r1_4, 0.36f } }} },
        { "Quarter-Note Swing",      rhythmic, pendulum, on,  r1_4,  1.5f,  off, off, off, 0.0f,   0.65f,  0.72f, 0.56f, 0.1f,  0.14f, 140.0f, 0.84f, {{ { Radius, Saw, r1_4, 0.38f }, { Mix, Saw, r1_4, 0.3f } }} },
        { "Polyrhythmic Dual Jump",  rhythmic, step,     on,  bar1,  0.8f,  on,  on,  on,  0.0f,   0.65f,  0.86f, 0.76f, 0.24f, 0.3f,  150.0f, 1.0f,  {{ { Radius, Sine, r1_8T, 0.44f }, { Air, SampleHold, r1_4, 0.34f } }} },
        { "1/16 Micro-Orbit",        rhythmic, orbit,    on,  r1_4,  2.4f,  off, off, on,  0.0f,   0.65f,  0.64f, 0.6f,  0.22f, 0.18f, 180.0f, 0.82f, {{ { Rate, Sine, bar1, 0.36f }, { Radius, Sine, bars2, 0.42f } }} },
        { "Syncopated Depth Pump",   rhythmic, orbit,    on,  bar1,  1.0f,  on,  off, off, 0.0f,   0.65f,  0.74f, 0.62f, 0.14f, 0.32f, 150.0f, 0.92f, {{ { Depth, Saw, r1_4, 0.64f }, { Air, Saw, r1_2, 0.5f } }} },
        { "Glitch Step Matrix",      rhythmic, step,     on,  r1_8,  3.2f,  on,  off, on,  0.0f,   0.65f,  0.78f, 0.8f,  0.42f, 0.28f, 170.0f, 0.94f, {{ { Rate, SampleHold, r1_2, 0.48f }, { Radius, SampleHold, r1_8, 0.56f }, { Doppler, SampleHold, r1_4, 0.52f } }} },

        { "Classic Leslie Slow",     rotary,   orbit,    off, bar1,  0.82f, off, off, off, 0.0f,   0.65f,  0.76f, 0.7f,  0.44f, 0.24f, 140.0f, 0.95f, {{ { Rate, SmoothRandom, bars4, 0.16f }, { Air, Sine, bars2, 0.18f } }} },
        { "Fast Rotary Horn",        rotary,   orbit,    off, bar1,  5.8f,  off, off, off, 0.0f,   0.65f,  0.82f, 0.74f, 0.58f, 0.18f, 180.0f, 0.9f,  {{ { Depth, Sine, bars2, 0.26f }, { Mix, Sine, bars4, 0.2f } }} },
        { "Leslie Brake Ramp",       rotary,   orbit,    off, bar1,  2.4f,  off, off, off, 0.0f,   0.65f,  0.82f, 0.74f, 0.52f, 0.24f, 140.0f, 0.96f, {{ { Rate, Triangle, bars4, 0.78f }, { Doppler, Triangle, bars4, 0.4f } }} },
        { "Wobbly Tape Orbit",       rotary,   drift,    off, bar1,  1.35f, off, off, off, 0.0f,   0.65f,  0.78f, 0.62f, 0.72f, 0.32f, 100.0f, 0.92f, {{ { Rate, SmoothRandom, bar1, 0.44f }, { Doppler, SmoothRandom, bars2, 0.42f } }} },
        { "Dual Doppler Warp",       rotary,   figure8,  off, bar1,  2.2f,  on,  off, on,  0.0f,   0.65f,  0.9f,  0.82f, 0.78f, 0.36f, 110.0f, 1.0f,  {{ { Radius, Sine, bars2, 0.38f }, { Doppler, Sine, bar1, 0.46f } }} },
        { "Hyperspeed Ring Spin",    rotary,   orbit,    off, bar1,  8.6f,  on,  on,  off, 0.0f,   0.65f,  0.88f, 0.78f, 0.68f, 0.2f,  160.0f, 0.85f, {{ { Rate, Sine, bars2, 0.42f }, { Depth, Sine, bar1, 0.36f } }} },
        { "Phaser Orbit Sweeper",    rotary,   orbit,    off, bar1,  1.65f, on,  off, off, 0.0f,   0.65f,  0.68f, 0.82f, 0.56f, 0.3f,  130.0f, 0.88f, {{ { Doppler, Triangle, bars2, 0.54f }, { Air, Saw, bar1, 0.38f } }} },
        { "Portal Time-Warp",        rotary,   figure8,  off, bar1,  3.1f,  on,  on,  on,  0.0f,   0.65f,  0.86f, 0.84f, 0.66f, 0.44f, 90.0f,  0.96f, {{ { Rate, Saw, bars2, 0.72f, unipolar }, { Doppler, Sine, bar1, 0.48f }, { Air, Saw, bars2, 0.44f } }} },
    };

    // Turns one row into a complete preset. Nothing is read from the current parameters or from
    // another preset, so the same row gives the same result on each call.
    FactoryPreset makePreset (const Row& row)
    {
        FactoryPreset p;
        p.name = row.name;
        // StringArray returns an empty string for an index outside the list, so a category without
        // a name would show up as a blank one, not as a crash.
        p.category = factoryCategories()[(int) row.category];

        // The bank's columns; a parameter without one keeps its default in every record.
        auto& s = p.settings;
        s.mode = row.mode;
        s.sync = row.sync;
        // The enumerator converts to its position, so bars2 is stored as 6.
        s.syncRate = row.syncRate;
        s.freeHz = row.freeHz;
        s.radius = row.radius;
        s.depth = row.depth;
        s.doppler = row.doppler;
        s.air = row.air;
        s.monoBassHz = row.monoBassHz;
        s.mix = row.mix;
        s.dualMode = row.dualMode;
        s.reverseDir = row.reverseDir;
        s.reactOn = row.reactOn;
        s.manualX = row.manualX;
        s.manualY = row.manualY;

        // Every slot is first set to the default state, so those the row does not name hold
        // defined values.
        p.lfos.fill (KnobLfoSlot {});
        // For "Celestial 360 Orbit" the first entry sets the Radius slot to true, SmoothRandom, 7
        // (bars4), 0.34 and bipolar, and the second sets Air. The third is a default entry whose
        // slot equals numKnobSlots, so it is passed over. If a row named one slot twice, the later
        // entry would replace the earlier.
        for (const auto& e : row.lfos)
            if (e.slot >= 0 && e.slot < numKnobSlots)
                p.lfos[(size_t) e.slot] = { true, (int) e.shape, e.rate, e.depth, e.bipolar };
        return p;
    }
} // namespace

// Makes a new vector on each call, which the caller owns. A preset's index is its row's position
// counted from 0, so "Celestial 360 Orbit" is 0 and "Dual Mirror Choir" is 1.
std::vector<FactoryPreset> makeFactoryBank()
{
    std::vector<FactoryPreset> bank;
    // The final size is known, so the presets are not moved around while the vector grows.
    bank.reserve (std::size (rows));
    for (const auto& row : rows)
        bank.push_back (makePreset (row));
    return bank;
}

const juce::StringArray& factoryCategories()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order follows Category.
    static const juce::StringArray names { "3D & Binaural", "Mixing & Width", "Ambient & Cinema",
                                           "Rhythmic & Groove", "Rotary & FX" };
    return names;
}

juce::String factoryPresetName (const std::vector<FactoryPreset>& bank, int index)
{
    // The index is tested as a signed number before the cast, so -1 is refused instead of becoming
    // a huge position. In a bank of 40 presets, 39 gives the last name, while 40 falls through to
    // the default name, as does any index into an empty bank.
    if (index >= 0 && index < (int) bank.size())
        return bank[(size_t) index].name;
    return defaultPresetName;
}

} // namespace Tavi
