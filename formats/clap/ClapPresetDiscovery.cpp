/*
 * Publishes the presets to CLAP hosts and converts between a factory preset's index and its load
 * key. The host creates the single provider through the factory, calls init to declare the file
 * type and the two locations, asks for metadata by location, and ends with destroy. Metadata calls
 * read the presets through ProcessorAdapter, without a processor, and push them into the host's
 * receiver. The keys sent out here come back through factoryIndexOfLoadKey when a preset is
 * loaded.
 */
#include "formats/clap/ClapPresetDiscovery.h"
#include "formats/clap/ClapPluginIdentity.h"
#include "formats/clap/ClapProcessorAdapter.h"

#include <clap/plugin-features.h>

#include <cstring>
#include <memory>
#include <set>

namespace Tavi::Clap
{

namespace
{
    const clap_preset_discovery_provider_descriptor_t providerDescriptor {
        CLAP_VERSION_INIT,
        "audio.tobrel.tavi.presets",
        "Tavi presets",
        pluginVendor,
    };

    // The ABI name comes first, then the plug-in's ID within that ABI; it ties each announced
    // preset to this plug-in.
    const clap_universal_plugin_id_t universalPluginId { "clap", pluginId };

    // Calls one of the receiver's optional functions when the host gave it.
    template <typename Function, typename... Args>
    void tell (const clap_preset_discovery_metadata_receiver_t& receiver, Function function, Args... args)
    {
        if (function != nullptr)
            function (&receiver, args...);
    }

    // A preset's flags: where it comes from, and whether the user marked it a favourite.
    uint32_t flagsOf (uint32_t content, const std::set<juce::String>& favourites, const juce::String& key)
    {
        return content | (favourites.count (key) > 0 ? (uint32_t) CLAP_PRESET_DISCOVERY_IS_FAVORITE : 0u);
    }

    // One provider for one indexer; not thread-safe, as CLAP allows.
    class PresetProvider
    {
    public:
        // Fills the C struct that the host sees. The lambdas capture nothing, so they convert to
        // plain function pointers and find their object again through provider_data. That pointer
        // is this object's address, so the object must stay where it was created.
        explicit PresetProvider (const clap_preset_discovery_indexer_t& indexerToUse) : indexer (indexerToUse)
        {
            provider.desc = &providerDescriptor;
            provider.provider_data = this;
            provider.init = [] (const clap_preset_discovery_provider_t* p) { return self (p).init(); };
            // Frees the whole object, including the struct that p points to, so p is dead after
            // this call.
            provider.destroy = [] (const clap_preset_discovery_provider_t* p) { delete &self (p); };
            provider.get_metadata = [] (const clap_preset_discovery_provider_t* p, uint32_t kind, const char* location,
                                        const clap_preset_discovery_metadata_receiver_t* receiver)
            {
                return receiver != nullptr && self (p).sendMetadata (kind, location, *receiver);
            };
            provider.get_extension = [] (const clap_preset_discovery_provider_t*, const char*) -> const void*
            {
                return nullptr;
            };
        }

        const clap_preset_discovery_provider_t* get() const noexcept { return &provider; }

    private:
        static PresetProvider& self (const clap_preset_discovery_provider_t* p)
        {
            return *static_cast<PresetProvider*> (p->provider_data);
        }

        bool init()
        {
            // Both functions are required and are checked before anything is declared, so a host
            // that lacks one gets no partial declaration.
            if (indexer.declare_filetype == nullptr || indexer.declare_location == nullptr)
                return false;

            const clap_preset_discovery_filetype_t fileType { "Tavi preset", "A Tavi user preset",
                                                              ProcessorAdapter::presetFileExtension() };
            // The factory bank lives inside the plug-in, so this location has no path; its presets
            // are told apart by load key.
            const clap_preset_discovery_location_t factory { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                             "Tavi Factory", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN,
                                                             nullptr };
            userFolder = ProcessorAdapter::userPresetFolder().getFullPathName().toStdString();
            const clap_preset_discovery_location_t user { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "Tavi User Presets",
                                                          CLAP_PRESET_DISCOVERY_LOCATION_FILE, userFolder.c_str() };

            // Stops at the first declaration the host refuses, and init then fails as a whole.
            return indexer.declare_filetype (&indexer, &fileType) && indexer.declare_location (&indexer, &factory)
                && indexer.declare_location (&indexer, &user);
        }

        bool sendMetadata (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t& receiver)
        {
            if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
                return sendFactoryBank (receiver);
            // A file location without a path falls through to the error below.
            if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
                return sendPresetFile (location, receiver);

            tell (receiver, receiver.on_error, 0, "Tavi has no presets at this location");
            return false;
        }

        static bool sendFactoryBank (const clap_preset_discovery_metadata_receiver_t& receiver)
        {
            if (receiver.begin_preset == nullptr)
                return false;

            const auto bank = ProcessorAdapter::factoryPresets();
            // Read once for the whole bank, so all factory presets are flagged from the same set
            // of favourites.
            const auto favourites = ProcessorAdapter::favouritePresetKeys();
            for (size_t i = 0; i < bank.size(); ++i)
            {
                // Held in a local so that the text behind c_str() stays valid during begin_preset.
                const auto key = factoryLoadKey ((int) i);
                // A false result is the host's request to stop, not an error, so the function
                // still reports success. The calls below describe the preset begun here and must
                // follow it.
                if (! receiver.begin_preset (&receiver, bank[i].name.toRawUTF8(), key.c_str()))
                    break;
                // Favourites are looked up by a key made from the name, not by the load key, which
                // is only the position in the bank.
                tell (receiver, receiver.set_flags,
                      flagsOf (CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, favourites, ProcessorAdapter::factoryPresetKey (bank[i].name)));
                tell (receiver, receiver.add_plugin_id, &universalPluginId);
                tell (receiver, receiver.add_creator, pluginVendor);
                tell (receiver, receiver.add_feature, bank[i].category.toRawUTF8());
                tell (receiver, receiver.add_feature, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
            }
            return true;
        }

        static bool sendPresetFile (const char* location, const clap_preset_discovery_metadata_receiver_t& receiver)
        {
            const auto path = juce::String::fromUTF8 (location);
            // A relative path becomes an empty File, which yields no name and so ends in the error
            // below.
            const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            const auto name = ProcessorAdapter::presetNameOfFile (file);
            if (name.isEmpty())
            {
                tell (receiver, receiver.on_error, 0, "not a readable Tavi preset file");
                return false;
            }

            // The load key is null because the file is the whole preset. A host that declines it
            // has still been served, hence true.
            if (receiver.begin_preset == nullptr || ! receiver.begin_preset (&receiver, name.toRawUTF8(), nullptr))
                return true;
            // A file outside the user folder is no user preset of ours, and no favourite.
            const bool inUserFolder = file.getParentDirectory() == ProcessorAdapter::userPresetFolder();
            // Both branches flag user content; only the favourite lookup depends on the folder.
            // Just the direct parent is compared, so a file in a subfolder counts as outside.
            tell (receiver, receiver.set_flags,
                  inUserFolder ? flagsOf (CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, ProcessorAdapter::favouritePresetKeys(),
                                          ProcessorAdapter::userPresetKey (name))
                               : (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
            tell (receiver, receiver.add_plugin_id, &universalPluginId);
            tell (receiver, receiver.add_feature, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
            // The creation time is given as unknown. The modification time goes from milliseconds
            // to whole seconds, 5999 becoming 5, and is clamped at 0 because a negative value
            // would wrap to a huge one in the unsigned timestamp.
            tell (receiver, receiver.set_timestamps, CLAP_TIMESTAMP_UNKNOWN,
                  (clap_timestamp_t) juce::jmax ((juce::int64) 0, file.getLastModificationTime().toMilliseconds() / 1000));
            return true;
        }

        // Held by reference, so the host's indexer must outlive the provider.
        const clap_preset_discovery_indexer_t& indexer;
        clap_preset_discovery_provider_t provider {};
        std::string userFolder; // the declared location must outlive the call
    };

    uint32_t CLAP_ABI providerCount (const clap_preset_discovery_factory_t*) { return 1; }

    const clap_preset_discovery_provider_descriptor_t* CLAP_ABI providerDescriptorAt (const clap_preset_discovery_factory_t*,
                                                                                      uint32_t index)
    {
        return index == 0 ? &providerDescriptor : nullptr;
    }

    const clap_preset_discovery_provider_t* CLAP_ABI createProvider (const clap_preset_discovery_factory_t*,
                                                                     const clap_preset_discovery_indexer_t* indexer,
                                                                     const char* providerId)
    {
        // An unknown ID gives null, so a provider exists only for the ID that the descriptor
        // announces.
        if (indexer == nullptr || providerId == nullptr || std::strcmp (providerId, providerDescriptor.id) != 0)
            return nullptr;
        // Ownership passes to the host: the object is freed only when the host calls the
        // provider's destroy.
        return (new PresetProvider (*indexer))->get();
    }

    const clap_preset_discovery_factory_t factory { providerCount, providerDescriptorAt, createProvider };
} // namespace

const clap_preset_discovery_factory_t& presetDiscoveryFactory() noexcept
{
    return factory;
}

std::string factoryLoadKey (int index)
{
    // factoryIndexOfLoadKey accepts this form only, with no sign, padding or leading zeros.
    return std::to_string (index);
}

std::optional<int> factoryIndexOfLoadKey (const char* loadKey, int bankSize) noexcept
{
    // At most four characters means at most 9999, so the sum below cannot overflow an int.
    if (loadKey == nullptr || *loadKey == 0 || std::strlen (loadKey) > 4)
        return std::nullopt;

    int index = 0;
    for (const char* c = loadKey; *c != 0; ++c)
    {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        // Shifts the earlier digits up one place: "12" gives 1, then 1 * 10 + 2 = 12.
        index = index * 10 + (*c - '0');
    }
    // Leading zeros are refused so that each preset has exactly one key: "0" passes, "07" does
    // not. With an empty bank every index is refused.
    if (index >= bankSize || (loadKey[0] == '0' && loadKey[1] != 0))
        return std::nullopt;
    return index;
}

} // namespace Tavi::Clap
