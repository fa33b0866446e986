/*
 * Acts as the indexing host for a module's preset discovery and records what it is told. start()
 * creates and initialises the provider, which declares file types and locations through the
 * indexer table; crawl() turns those into metadata requests. During each request the provider
 * calls back through the receiver table, where begin_preset opens a record and the later calls
 * fill in the newest one. start() must therefore succeed before crawl() or readMetadata().
 */
#include "formats/ClapTestIndexer.h"

#include <algorithm>
#include <filesystem>

namespace Tavi::Testing
{

ClapTestIndexer::ClapTestIndexer (const clap_plugin_entry_t& entry, const char* factoryId)
{
    // May be null when the module has no such factory; start() then returns false.
    factory = static_cast<const clap_preset_discovery_factory_t*> (entry.get_factory (factoryId));

    indexer.clap_version = CLAP_VERSION;
    indexer.name = "Tavi test indexer";
    indexer.vendor = "Tobrel Audio";
    indexer.url = "";
    indexer.version = "1.0.0";
    indexer.indexer_data = this;
    indexer.declare_filetype = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* t)
    {
        if (t == nullptr || t->name == nullptr)
            return false;
        of (i).fileTypes.push_back ({ t->name, t->file_extension != nullptr ? t->file_extension : "" });
        return true;
    };
    indexer.declare_location = [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l)
    {
        if (l == nullptr || l->name == nullptr)
            return false;
        // hasPath keeps a null path distinct from an empty one, which look alike once stored as
        // strings.
        of (i).locations.push_back ({ l->flags, l->name, l->kind, l->location != nullptr ? l->location : "", l->location != nullptr });
        return true;
    };
    indexer.declare_soundpack = [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; };
    indexer.get_extension = [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; };

    receiver.receiver_data = this;
    receiver.on_error = [] (const clap_preset_discovery_metadata_receiver_t* r, int32_t, const char* message)
    {
        // Prefixed with the location being read. For a null location that is empty, so the entry
        // begins with ": ".
        of (r).errors.push_back (of (r).readingLocation + ": " + (message != nullptr ? message : ""));
    };
    receiver.begin_preset = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key)
    {
        auto& self = of (r);
        Preset preset;
        // The provider doesn't pass the source here, so it comes from what readMetadata() stored
        // just before the request.
        preset.kind = self.readingKind;
        preset.location = self.readingLocation;
        preset.name = name != nullptr ? name : "";
        preset.hasLoadKey = key != nullptr;
        preset.loadKey = key != nullptr ? key : "";
        self.presets.push_back (preset);
        return true;
    };
    receiver.add_plugin_id = [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id)
    {
        // Details sent before any begin_preset have no record to go to and are dropped. An abi of
        // "clap" with the id "a.b" is stored as "clap:a.b".
        if (auto* p = of (r).current(); p != nullptr && id != nullptr && id->abi != nullptr && id->id != nullptr)
            p->pluginIds.push_back (std::string (id->abi) + ":" + id->id);
    };
    receiver.set_soundpack_id = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    receiver.set_flags = [] (const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags)
    {
        if (auto* p = of (r).current())
            p->flags = flags;
    };
    receiver.add_creator = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* creator)
    {
        if (auto* p = of (r).current(); p != nullptr && creator != nullptr)
            p->creators.push_back (creator);
    };
    receiver.set_description = [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {};
    receiver.set_timestamps = [] (const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp_t, clap_timestamp_t modified)
    {
        if (auto* p = of (r).current())
            p->modified = modified;
    };
    receiver.add_feature = [] (const clap_preset_discovery_metadata_receiver_t* r, const char* feature)
    {
        if (auto* p = of (r).current(); p != nullptr && feature != nullptr)
            p->features.push_back (feature);
    };
    receiver.add_extra_info = [] (const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {};
}

// Calls into the module, so it must still be loaded when this object goes.
ClapTestIndexer::~ClapTestIndexer()
{
    if (provider != nullptr)
        provider->destroy (provider);
}

bool ClapTestIndexer::start()
{
    if (factory == nullptr || factory->count (factory) < 1)
        return false;
    const auto* descriptor = factory->get_descriptor (factory, 0);
    if (descriptor == nullptr || descriptor->id == nullptr)
        return false;
    // A provider whose init fails stays in the member, so the destructor still destroys it.
    provider = factory->create (factory, &indexer, descriptor->id);
    return provider != nullptr && provider->init (provider);
}

ClapTestIndexer::Preset* ClapTestIndexer::current()
{
    // The pointer holds only until the next preset is added, as the vector may then move its
    // elements.
    return presets.empty() ? nullptr : &presets.back();
}

bool ClapTestIndexer::readMetadata (uint32_t kind, const char* location)
{
    // Set before the request, because begin_preset and on_error read both while get_metadata is
    // running.
    readingKind = kind;
    readingLocation = location != nullptr ? location : "";
    return provider->get_metadata (provider, kind, location, &receiver);
}

int ClapTestIndexer::crawl()
{
    int failures = 0;
    // Loops over a copy, so a location declared during a request can't invalidate the iteration.
    for (const auto& location : std::vector<Location> (locations))
    {
        if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            failures += readMetadata (location.kind, nullptr) ? 0 : 1;
            continue;
        }

        std::error_code error;
        // With an error code, a missing path gives false instead of throwing. It is then passed on
        // as a single file, and the provider's answer decides whether it counts as a failure.
        if (! std::filesystem::is_directory (location.path, error))
        {
            failures += readMetadata (location.kind, location.path.c_str()) ? 0 : 1;
            continue;
        }

        std::vector<std::string> files;
        for (const auto& item : std::filesystem::directory_iterator (location.path, error))
            for (const auto& type : fileTypes)
                if (item.path().extension() == "." + type.extension)
                    files.push_back (item.path().string());
        // Directory order is unspecified, so sorting keeps the order of the recorded presets the
        // same from run to run.
        std::sort (files.begin(), files.end());
        for (const auto& file : files)
            failures += readMetadata (location.kind, file.c_str()) ? 0 : 1;
    }
    return failures;
}

} // namespace Tavi::Testing
