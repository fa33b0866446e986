#pragma once

#include "formats/clap/ClapExtensions.h"

#include <clap/entry.h>

#include <string>
#include <vector>

namespace Tavi::Testing
{

// A preset indexer for tests: takes a module's preset-discovery factory, makes its first
// provider, records what the provider declares and crawls the declared locations as a host
// browser would (a folder location is searched, not recursively, for the declared extensions).
class ClapTestIndexer
{
public:
    ClapTestIndexer (const clap_plugin_entry_t& entry, const char* factoryId = CLAP_PRESET_DISCOVERY_FACTORY_ID);
    ~ClapTestIndexer();

    const clap_preset_discovery_factory_t* factory = nullptr;
    const clap_preset_discovery_provider_t* provider = nullptr;

    // Makes and initialises the provider; false when either fails.
    bool start();

    struct FileType
    {
        std::string name;
        std::string extension;
    };
    struct Location
    {
        uint32_t flags;
        std::string name;
        uint32_t kind;
        std::string path; // empty for a location inside the plug-in
        bool hasPath;
    };
    struct Preset
    {
        uint32_t kind;        // of the location it came from
        std::string location; // the file it came from, empty inside the plug-in
        std::string name;
        std::string loadKey;
        bool hasLoadKey = false;
        std::vector<std::string> pluginIds; // "abi:id"
        std::vector<std::string> features;
        std::vector<std::string> creators;
        clap_timestamp_t modified = CLAP_TIMESTAMP_UNKNOWN;
        uint32_t flags = 0;
    };

    std::vector<FileType> fileTypes;
    std::vector<Location> locations;
    std::vector<Preset> presets;
    std::vector<std::string> errors;

    // Asks the provider for one location's metadata.
    bool readMetadata (uint32_t kind, const char* location);
    // Every declared location; the number of metadata requests that failed.
    int crawl();

private:
    static ClapTestIndexer& of (const clap_preset_discovery_indexer_t* i)
    {
        return *static_cast<ClapTestIndexer*> (i->indexer_data);
    }
    static ClapTestIndexer& of (const clap_preset_discovery_metadata_receiver_t* r)
    {
        return *static_cast<ClapTestIndexer*> (r->receiver_data);
    }
    Preset* current();

    clap_preset_discovery_indexer_t indexer {};
    clap_preset_discovery_metadata_receiver_t receiver {};
    uint32_t readingKind = 0;
    std::string readingLocation;
};

} // namespace Tavi::Testing
