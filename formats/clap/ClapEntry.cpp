// The module's one exported symbol, clap_entry, with its factories and the plug-in's descriptor.

#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapPluginIdentity.h"
#include "formats/clap/ClapPresetDiscovery.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace Tavi::Clap
{

namespace
{
    // A host reaches this code through clap_entry: it calls init, then asks entryGetFactory for a
    // factory by id. The plug-in factory offers one descriptor and builds an instance for the id
    // in it. The tables are constant and the functions keep no state between calls. The features
    // list carries no count, so its closing nullptr must stay last.
    const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "spatial", "panner", CLAP_PLUGIN_FEATURE_STEREO, nullptr };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        pluginId,
        "Tavi", // name
        pluginVendor,
        "https://tobrel.audio",
        "", // manual url
        "", // support url
        "1.0.0",
        "Tavi", // description
        features,
    };

    uint32_t CLAP_ABI pluginCount (const clap_plugin_factory_t*) { return 1; }

    const clap_plugin_descriptor_t* CLAP_ABI pluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
    {
        // Must agree with pluginCount: with a count of 1, index 0 is the only valid one.
        return index == 0 ? &descriptor : nullptr;
    }

    const clap_plugin_t* CLAP_ABI createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
    {
        // These checks run before anything is allocated, so a refused request leaves nothing to
        // release.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;

        // No pointer is kept here; under the CLAP contract the host ends the instance through the
        // returned struct's destroy.
        return (new ClapPlugin (*host, descriptor))->getClapPlugin();
    }

    const clap_plugin_factory_t factory { pluginCount, pluginDescriptor, createPlugin };

    bool CLAP_ABI entryInit (const char*) { return true; }
    void CLAP_ABI entryDeinit() {}

    const void* CLAP_ABI entryGetFactory (const char* id)
    {
        if (id == nullptr)
            return nullptr;
        if (std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0)
            return &factory;
        // Both ids yield the same factory, so a host that asks only for the draft id finds it too.
        if (std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 || std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
            return &presetDiscoveryFactory();
        return nullptr;
    }
} // namespace

} // namespace Tavi::Clap

// The extern "C" also gives this const object external linkage, which a namespace-scope const
// otherwise lacks.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    Tavi::Clap::entryInit,
    Tavi::Clap::entryDeinit,
    Tavi::Clap::entryGetFactory,
};
