/*
 * Checks that CLAP parameter modulation changes the sound but not the value the host reads. Sine
 * blocks run through the plug-in, and its output is measured against the dry input, against an
 * unmodulated second instance, or as a left/right balance. Other tests cover the modulation flags,
 * the lookup of parameters by cookie or id, and processing without heap use or locks.
 */
#include "formats/ClapAllocationProbe.h"
#include "formats/ClapPluginFixture.h"
#include "support/LockCounter.h"

#include <algorithm>
#include <cmath>

namespace Tavi::Testing
{

namespace
{
    constexpr uint32_t blockFrames = 512;

    // The phase follows from the absolute sample position: block 1 starts at sample 512, right
    // where block 0 stopped, so successive blocks join without a click. The same index gives the
    // same input, which lets two instances be compared.
    void fillSines (ClapStereoBlock& block, uint32_t blockIndex)
    {
        for (uint32_t i = 0; i < blockFrames; ++i)
        {
            const double t = (blockIndex * blockFrames + i) / 48000.0;
            block.input[0][i] = (float) (0.5 * std::sin (2.0 * M_PI * 440.0 * t));
            block.input[1][i] = (float) (0.3 * std::sin (2.0 * M_PI * 660.0 * t));
        }
    }

    // Returns the peak absolute difference, or 0 for empty input. The loop runs over a, so b must
    // be at least as long.
    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float largest = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }
} // namespace

using ClapModulation = ClapPluginFixture;

TEST_F (ClapModulation, TheContinuousParametersAreModulatableTheSwitchesAndChoicesAreNot)
{
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        const bool continuous = (info.flags & CLAP_PARAM_IS_STEPPED) == 0;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, continuous) << info.name;
        // Modulation applies to the whole plug-in, so no flag may promise it per note, key,
        // channel or port.
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID | CLAP_PARAM_IS_MODULATABLE_PER_KEY
                                 | CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL | CLAP_PARAM_IS_MODULATABLE_PER_PORT),
                   0u);
        EXPECT_NE (info.cookie, nullptr);
    }
}

// Mix modulated fully down is the dry signal; the value the host reads stays 1. A second,
// unmodulated instance is the reference the modulated one returns to.
TEST_F (ClapModulation, ChangesTheOutputButNotTheValueAndEndsAtZeroOrOnReset)
{
    ClapTestHost referenceHost (TAVI_CLAP_PATH);
    const auto* reference = referenceHost.create ("audio.tobrel.tavi");
    ASSERT_TRUE (reference != nullptr && reference->init (reference));
    ASSERT_TRUE (reference->activate (reference, sampleRate, 1, blockFrames) && reference->start_processing (reference));
    activate (blockFrames);

    ClapStereoBlock block (blockFrames, 2), referenceBlock (blockFrames, 2);
    uint32_t blockIndex = 0;
    // Runs both instances for a while; the last block's outputs are compared.
    const auto run = [&] (int blocks, const ClapInputEvents* events)
    {
        // Events go in with the first block only, so the later blocks show that the plug-in holds
        // an amount until it gets another. The block index carries on from one run to the next,
        // which keeps both inputs continuous and equal.
        for (int b = 0; b < blocks; ++b, ++blockIndex)
        {
            fillSines (block, blockIndex);
            fillSines (referenceBlock, blockIndex);
            ASSERT_EQ (host.process (block, blockFrames, b == 0 ? events : nullptr, nullptr), CLAP_PROCESS_CONTINUE);
            ASSERT_EQ (referenceHost.process (referenceBlock, blockFrames, nullptr, nullptr), CLAP_PROCESS_CONTINUE);
        }
    };
    // Only the left channel of the last block counts. In a run of 8 blocks, 7 × 512 = 3584 frames
    // pass first, which gives a change time to settle.
    const auto fromReference = [&] { return largestDifference (block.output[0], referenceBlock.output[0]); };
    const auto fromDry = [&] { return largestDifference (block.output[0], block.input[0]); };

    run (8, nullptr);
    // Equal input and settings must give bit-identical output here. After modulation the
    // comparisons allow a small remainder instead.
    EXPECT_EQ (fromReference(), 0.0f);
    EXPECT_GT (fromDry(), 0.1f) << "fully wet at first";

    ClapInputEvents down;
    down.addParamMod (ClapIds::mix, -1.0);
    run (8, &down);
    EXPECT_LT (fromDry(), 1e-4f) << "mix 1 - 1 = 0 is heard";
    EXPECT_GT (fromReference(), 0.1f);
    EXPECT_EQ (valueOf (ClapIds::mix), 1.0) << "modulation leaves the value alone";

    // A new amount replaces the previous one. Mix goes back to 1 + 0 = 1; if amounts were added
    // up, it would stay at 1 - 1 + 0 = 0.
    ClapInputEvents zero;
    zero.addParamMod (ClapIds::mix, 0.0);
    run (8, &zero);
    EXPECT_LT (fromReference(), 1e-4f) << "an amount of zero ends it";

    // Mix is pulled down again first, because a reset with no modulation active would prove
    // nothing.
    run (8, &down);
    ASSERT_LT (fromDry(), 1e-4f);
    plugin->reset (plugin);
    run (8, nullptr);
    EXPECT_LT (fromReference(), 1e-4f) << "reset ends it";

    // CLAP requires processing to be stopped before the plug-in is deactivated.
    reference->stop_processing (reference);
    reference->deactivate (reference);
}

TEST_F (ClapModulation, AmountsAreInTheParametersUnitsAndClampedToTheRange)
{
    // Position X runs -1 ... 1: an amount of 0.5 moves a manual source from the centre to halfway right.
    activate (blockFrames);
    ClapStereoBlock block (blockFrames, 2);
    // Returns the energy balance of the two outputs: -1 is all left, 0 is even, +1 is all right.
    // Energies of 1 left and 3 right give (3 - 1) / (3 + 1) = 0.5. Each call sends the mode, the
    // position and a new amount again, so no call builds on the amount of the one before.
    const auto balanceAfter = [&] (double amount)
    {
        ClapInputEvents in;
        // Mode 5 is the manual mode, in which the position parameters place the source.
        in.addParamValue (ClapIds::mode, 5);
        in.addParamValue (ClapIds::manualX, 0.0);
        in.addParamValue (ClapIds::manualY, 0.0); // beside the listener, so x alone decides the balance
        in.addParamMod (ClapIds::manualX, amount);
        double left = 0.0, right = 0.0;
        for (uint32_t b = 0; b < 40; ++b)
        {
            fillSines (block, b);
            // Both inputs get the same sine, so any imbalance in the output comes from the
            // placement and not from the signal.
            std::copy (block.input[0].begin(), block.input[0].end(), block.input[1].begin());
            host.process (block, blockFrames, b == 0 ? &in : nullptr, nullptr);
            // The first 30 blocks are left out so that the move from the previous position does
            // not enter the measurement.
            if (b >= 30)
                for (uint32_t i = 0; i < blockFrames; ++i)
                {
                    left += block.output[0][i] * block.output[0][i];
                    right += block.output[1][i] * block.output[1][i];
                }
        }
        return (right - left) / (right + left);
    };

    const double centre = balanceAfter (0.0);
    const double half = balanceAfter (0.5);
    const double full = balanceAfter (1.0);
    // 0 + 7 lies far outside -1 ... 1 and is held at 1, so it must sound like the amount of 1.0.
    const double beyond = balanceAfter (7.0);
    EXPECT_NEAR (centre, 0.0, 0.05);
    EXPECT_GT (half, 0.2);
    EXPECT_GT (full, half + 0.1);
    EXPECT_NEAR (beyond, full, 0.02) << "clamped at the right edge";
    EXPECT_LT (balanceAfter (-0.5), -0.2);
    EXPECT_NEAR (valueOf (ClapIds::manualX), 0.0, 1e-9);
}

TEST_F (ClapModulation, CookiesFindTheirParameterAndForeignOnesFallBackToTheId)
{
    // Parameters are looked up by index here: 4 is Radius and 9 is Mix, each one below its id.
    clap_param_info_t radius {}, mix {};
    ASSERT_TRUE (params->get_info (plugin, 4, &radius) && params->get_info (plugin, 9, &mix));
    ASSERT_EQ (radius.id, ClapIds::radius);
    ASSERT_NE (radius.cookie, mix.cookie);

    int foreign = 0;
    struct Case
    {
        const char* name;
        clap_id id;
        void* cookie;
        double value;
    };
    // The rows run in order on one plug-in and each sends a different value, so a write that went
    // to the wrong parameter or was dropped shows up.
    const Case cases[] {
        { "its own cookie", ClapIds::radius, radius.cookie, 0.25 },
        { "no cookie", ClapIds::radius, nullptr, 0.35 },
        { "a pointer that is no cookie", ClapIds::mix, &foreign, 0.45 },
        { "another parameter's cookie: the id decides", ClapIds::mix, radius.cookie, 0.55 },
        { "one past the cookies", ClapIds::mix, static_cast<char*> (mix.cookie) + 7 * 64 * 1024, 0.65 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClapInputEvents in;
        clap_event_param_value_t e {};
        e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = c.id;
        e.cookie = c.cookie;
        // In CLAP, -1 is the wildcard: the value addresses the parameter as a whole and not a
        // single note.
        e.note_id = e.port_index = e.channel = e.key = -1;
        e.value = c.value;
        in.add (e);
        params->flush (plugin, in.get(), nullptr);
        EXPECT_NEAR (valueOf (c.id), c.value, 1e-6);
    }
    // Radius still has the value of the second row, so the Mix event that carried Radius's cookie
    // did not write to it.
    EXPECT_NEAR (valueOf (ClapIds::radius), 0.35, 1e-6);
}

TEST_F (ClapModulation, ProcessWithModulationFlowingTakesNoHeapAndNoLock)
{
    if (! ClapAllocationProbe::isAvailable() || ! ScopedLockCounter::countsLocks())
        GTEST_SKIP() << "sanitizer build";

    activate (blockFrames);
    ClapStereoBlock block (blockFrames, 2);
    std::vector<clap_param_info_t> infos (params->count (plugin));
    for (uint32_t i = 0; i < infos.size(); ++i)
        ASSERT_TRUE (params->get_info (plugin, i, &infos[i]));

    // The lists are built before the probe starts, so their own allocations are not counted. Each
    // holds 8 time points, from frame 0 to 7 × 64 = 448, with an amount of up to ±2 for each
    // parameter. The fourth list sends zeros to end the modulation, and every other time point
    // leaves out the cookie so that the lookup by id runs too.
    std::vector<ClapInputEvents> blocks (4);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (uint32_t t = 0; t < 8; ++t)
            for (const auto& info : infos)
                blocks[b].addParamMod (info.id, b == 3 ? 0.0 : std::sin ((double) (b * 8 + t + info.id)) * 2.0,
                                       t * 64, t % 2 == 0 ? info.cookie : nullptr);

    // Counting starts only after all the setup. The 40 blocks then go through the four lists ten
    // times, so modulation starts and ends repeatedly while it is measured.
    ClapAllocationProbe probe;
    long locks = 0;
    {
        ScopedLockCounter lockCounter;
        for (uint32_t b = 0; b < 40; ++b)
        {
            fillSines (block, b);
            host.process (block, blockFrames, &blocks[b % blocks.size()], nullptr);
        }
        locks = lockCounter.getCount();
    }
    EXPECT_EQ (probe.allocations(), 0);
    EXPECT_EQ (probe.deallocations(), 0);
    EXPECT_EQ (locks, 0);
}

} // namespace Tavi::Testing
