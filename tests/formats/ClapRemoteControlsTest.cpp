/*
 * Checks the parameter pages the plug-in offers through CLAP's remote controls extension. One test
 * compares both pages slot by slot with a fixed table and with the parameter ids that exist; the
 * other flips tempo sync and follows the speed slot. The plug-in stays inactive, so sync changes
 * arrive through params->flush, and the host's change count is read after host.pump() has run the
 * message loop.
 */
#include "formats/ClapPluginFixture.h"

#include <set>
#include <string>

namespace Tavi::Testing
{

class ClapRemoteControls : public ClapPluginFixture
{
protected:
    void SetUp() override
    {
        ClapPluginFixture::SetUp();
        remote = host.extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS);
        ASSERT_NE (remote, nullptr);
    }

    clap_remote_controls_page_t page (uint32_t index)
    {
        clap_remote_controls_page_t p {};
        EXPECT_TRUE (remote->get (plugin, index, &p));
        return p;
    }

    const clap_plugin_remote_controls_t* remote = nullptr;
};

TEST_F (ClapRemoteControls, MotionAndSpacePagesNameOnlyExistingParameters)
{
    EXPECT_EQ (host.extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS_COMPAT), remote)
        << "the draft id hosts still use";

    std::set<clap_id> existing;
    // Starts as the invalid id, so with fewer than 17 parameters the check after the loop fails.
    clap_id headModel = CLAP_INVALID_ID; // the seventeenth parameter
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        existing.insert (info.id);
        if (i == 16)
            headModel = info.id;
    }
    EXPECT_EQ (headModel, 17u);

    struct Expected
    {
        const char* name;
        clap_id ids[CLAP_REMOTE_CONTROLS_COUNT];
    };
    // Slot order is part of the check. Motion's second slot is id 3 because a new plug-in starts
    // with sync on; with sync off it would be id 4.
    const Expected expected[] {
        // mode, speed (sync rate while synced), radius, reverse, dual, react, position X, Y
        { "Motion", { 1, 3, 5, 12, 11, 13, 14, 15 } },
        // depth, doppler, air, mono bass, mix, head model, bypass, (free)
        { "Space", { 6, 7, 8, 9, 10, headModel, 16, CLAP_INVALID_ID } },
    };

    ASSERT_EQ (remote->count (plugin), std::size (expected));
    std::set<clap_id> pageIds;
    for (uint32_t i = 0; i < std::size (expected); ++i)
    {
        const auto p = page (i);
        SCOPED_TRACE (p.page_name);
        EXPECT_STREQ (p.page_name, expected[i].name);
        EXPECT_STREQ (p.section_name, expected[i].name);
        EXPECT_FALSE (p.is_for_preset);
        pageIds.insert (p.page_id);
        for (int slot = 0; slot < CLAP_REMOTE_CONTROLS_COUNT; ++slot)
        {
            EXPECT_EQ (p.param_ids[slot], expected[i].ids[slot]) << "slot " << slot;
            // An empty slot is allowed; any other id must belong to a parameter found above.
            EXPECT_TRUE (p.param_ids[slot] == CLAP_INVALID_ID || existing.count (p.param_ids[slot]) == 1);
        }
    }
    EXPECT_EQ (pageIds.size(), std::size (expected)) << "page ids are distinct";

    clap_remote_controls_page_t p {};
    // Two pages have the indexes 0 and 1, so 2 is refused.
    EXPECT_FALSE (remote->get (plugin, 2, &p));
}

TEST_F (ClapRemoteControls, TheSpeedSlotFollowsTempoSyncAndTheHostHearsOfIt)
{
    ClapInputEvents free;
    free.addParamValue (ClapIds::sync, 0.0);
    params->flush (plugin, free.get(), nullptr);
    host.pump (std::chrono::milliseconds (50));
    // The first flip away from the synced start counts as one change, and the slot moves from id 3
    // to id 4.
    EXPECT_EQ (host.remoteControlChanges, 1);
    EXPECT_EQ (page (0).param_ids[1], ClapIds::freeHz);

    // Runs the loop again with nothing changed, to catch a repeated notification.
    host.pump (std::chrono::milliseconds (30));
    EXPECT_EQ (host.remoteControlChanges, 1) << "told once per flip";

    ClapInputEvents synced;
    synced.addParamValue (ClapIds::sync, 1.0);
    params->flush (plugin, synced.get(), nullptr);
    host.pump (std::chrono::milliseconds (50));
    EXPECT_EQ (host.remoteControlChanges, 2);
    EXPECT_EQ (page (0).param_ids[1], ClapIds::syncRate);
}

} // namespace Tavi::Testing
