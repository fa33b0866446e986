/*
 * Gives each CLAP test a newly created plug-in with its parameter extension, and shuts it down in
 * the order CLAP demands. SetUp() stops at the initialised stage, so a test that needs audio calls
 * activate() itself. The two flags record how far that got and TearDown() undoes just those steps;
 * a test that stops or deactivates the plug-in by hand must therefore clear them too.
 */
#pragma once

#include "formats/ClapTestHost.h"

#include <gtest/gtest.h>

namespace Tavi::Testing
{

// A host with the plug-in created and initialised; activate() starts processing.
class ClapPluginFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t maxFrames = 512;

    void SetUp() override
    {
        ASSERT_TRUE (host.isLoaded());
        plugin = host.create ("audio.tobrel.tavi");
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->init (plugin));
        params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        ASSERT_NE (params, nullptr);
    }

    void TearDown() override
    {
        if (processing)
            plugin->stop_processing (plugin);
        if (active)
            plugin->deactivate (plugin);
        host.destroy();
    }

    void activate (uint32_t frames = maxFrames)
    {
        ASSERT_TRUE (plugin->activate (plugin, sampleRate, 1, frames));
        active = true;
        ASSERT_TRUE (plugin->start_processing (plugin));
        processing = true;
    }

    // If get_value fails without writing, the caller compares against the -1 set here.
    double valueOf (clap_id id) const
    {
        double v = -1.0;
        EXPECT_TRUE (params->get_value (plugin, id, &v));
        return v;
    }

    ClapTestHost host { TAVI_CLAP_PATH };
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    bool active = false;
    bool processing = false;
};

// CLAP ids of a few parameters (the module's stable id table).
namespace ClapIds
{
    inline constexpr clap_id mode = 1, sync = 2, syncRate = 3, freeHz = 4, radius = 5, monoBassHz = 9, mix = 10,
                             manualX = 14, manualY = 15, bypass = 16;
}

} // namespace Tavi::Testing
