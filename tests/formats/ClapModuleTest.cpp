/*
 * Loads the built CLAP module the way a host does and checks what it offers before any audio runs:
 * the entry, the factory with its one plug-in, the refusals and the exported symbols. Each test
 * makes its own host object, so none relies on a module left loaded by another.
 */
#include "formats/ClapTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace Tavi::Testing
{

TEST (ClapModule, FactoryDescribesOnePluginWithItsIdentity)
{
    ClapTestHost host (TAVI_CLAP_PATH);
    ASSERT_TRUE (host.isLoaded());
    EXPECT_TRUE (clap_version_is_compatible (host.entry->clap_version));
    ASSERT_NE (host.factory, nullptr);
    EXPECT_EQ (host.entry->get_factory ("no.such.factory"), nullptr);
    ASSERT_EQ (host.factory->get_plugin_count (host.factory), 1u);
    // With one plug-in, index 0 is the last valid one, and index 1 must give null.
    EXPECT_EQ (host.factory->get_plugin_descriptor (host.factory, 1), nullptr);

    const auto* d = host.factory->get_plugin_descriptor (host.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "audio.tobrel.tavi");
    EXPECT_STREQ (d->name, "Tavi");
    EXPECT_STREQ (d->vendor, "Tobrel Audio");
    EXPECT_STREQ (d->url, "https://tobrel.audio");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "Tavi");

    std::vector<std::string> features;
    // CLAP ends the feature list with a null pointer and gives no count.
    for (auto** f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "spatial", "panner", "stereo" }));
}

TEST (ClapModule, RefusesUnknownIdsAndIncompatibleHosts)
{
    ClapTestHost host (TAVI_CLAP_PATH);
    ASSERT_TRUE (host.isLoaded());
    EXPECT_EQ (host.create ("audio.tobrel.other"), nullptr);
    EXPECT_EQ (host.create (nullptr), nullptr);

    // The id is valid here, so only the version can cause the refusal: CLAP treats versions below
    // 1.0.0 as incompatible. The call goes straight to the factory to pass this host description
    // instead of the test host's own.
    clap_host_t oldHost {};
    oldHost.clap_version = { 0, 9, 0 };
    oldHost.name = "old";
    oldHost.version = "0";
    EXPECT_EQ (host.factory->create_plugin (host.factory, &oldHost, "audio.tobrel.tavi"), nullptr);
}

TEST (ClapModule, ExportsOnlyTheEntry)
{
    ClapTestHost host (TAVI_CLAP_PATH);
    ASSERT_TRUE (host.isLoaded());

    // The processor factory and the framework's own symbols stay inside the module.
    for (const char* hidden : { "_Z18createPluginFilterv", "_ZN4juce14MessageManager11getInstanceEv",
                                "_ZN4juce6StringC1EPKc" })
        EXPECT_EQ (dlsym (host.moduleHandle(), hidden), nullptr) << hidden;
}

TEST (ClapModule, LoadsAndUnloadsRepeatedly)
{
    // Repeating the cycle shows whether anything left behind by one instance keeps the next from
    // starting. The short pump lets the plug-in's timers run before the host object goes out of
    // scope.
    for (int round = 0; round < 3; ++round)
    {
        ClapTestHost host (TAVI_CLAP_PATH);
        ASSERT_TRUE (host.isLoaded());
        const auto* plugin = host.create ("audio.tobrel.tavi");
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->init (plugin));
        host.pump (std::chrono::milliseconds (20));
    }
}

} // namespace Tavi::Testing
