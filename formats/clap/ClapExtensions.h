#pragma once

// What the installed CLAP 1.1 headers lack: the 1.1 extensions tail, posix-fd-support and
// audio-ports-config, and from CLAP 1.2 the preset-discovery factory, preset-load,
// remote-controls and state-context. Identifiers, records and function tables follow the CLAP
// standard exactly; where the standard still lists the draft identifier that hosts use, it is
// declared as the *_COMPAT id and answered too.

#include <clap/plugin.h>
#include <clap/stream.h>
#include <clap/string-sizes.h>
#include <clap/version.h>

static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";
static CLAP_CONSTEXPR const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

#ifdef __cplusplus
extern "C" {
#endif

// ---- tail --------------------------------------------------------------------------------------

typedef struct clap_plugin_tail {
    // Tail length in samples; INT32_MAX or more means an infinite tail. [main-thread, audio-thread]
    uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
    // [audio-thread]
    void (CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_tail_t;

// ---- posix-fd-support --------------------------------------------------------------------------

enum
{
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
    // Level-triggered. [main-thread]
    void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
    // [main-thread]
    bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    // [main-thread]
    bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    // [main-thread]
    bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

// ---- audio-ports-config ------------------------------------------------------------------------

typedef struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];

    uint32_t input_port_count;
    uint32_t output_port_count;

    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;

    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
    // [main-thread]
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // [main-thread]
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // [main-thread & plugin-deactivated]
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config {
    // [main-thread & !active]
    void (CLAP_ABI* rescan) (const clap_host_t* host);
} clap_host_audio_ports_config_t;

// ---- preset-discovery factory (CLAP 1.2) -------------------------------------------------------

static CLAP_CONSTEXPR const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static CLAP_CONSTEXPR const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

// Seconds since the UNIX epoch; 0 when unknown.
typedef uint64_t clap_timestamp_t;
static CLAP_CONSTEXPR const clap_timestamp_t CLAP_TIMESTAMP_UNKNOWN = 0;

// A plug-in named across formats: abi "clap", "vst3", ... and that format's id as text.
typedef struct clap_universal_plugin_id {
    const char* abi;
    const char* id;
} clap_universal_plugin_id_t;

enum clap_preset_discovery_location_kind
{
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,   // a file or folder path
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1, // inside the plug-in; the location is null
};

enum clap_preset_discovery_flags
{
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// The host's receiver of one file's preset metadata. Not thread-safe.
typedef struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;

    void (CLAP_ABI* on_error) (const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                               const char* error_message);
    // Starts one preset; name and load_key are required inside a container. False: stop sending.
    bool (CLAP_ABI* begin_preset) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                                   const char* load_key);
    void (CLAP_ABI* add_plugin_id) (const struct clap_preset_discovery_metadata_receiver* receiver,
                                    const clap_universal_plugin_id_t* plugin_id);
    void (CLAP_ABI* set_soundpack_id) (const struct clap_preset_discovery_metadata_receiver* receiver,
                                       const char* soundpack_id);
    void (CLAP_ABI* set_flags) (const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (CLAP_ABI* add_creator) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (CLAP_ABI* set_description) (const struct clap_preset_discovery_metadata_receiver* receiver,
                                      const char* description);
    void (CLAP_ABI* set_timestamps) (const struct clap_preset_discovery_metadata_receiver* receiver,
                                     clap_timestamp_t creation_time, clap_timestamp_t modification_time);
    void (CLAP_ABI* add_feature) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (CLAP_ABI* add_extra_info) (const struct clap_preset_discovery_metadata_receiver* receiver, const char* key,
                                     const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;    // may be null
    const char* file_extension; // without the dot; empty or null matches every file
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location {
    uint32_t flags; // clap_preset_discovery_flags
    const char* name;
    uint32_t kind;        // clap_preset_discovery_location_kind
    const char* location; // a path for FILE, null for PLUGIN
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp_t release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor; // may be null
} clap_preset_discovery_provider_descriptor_t;

// One provider, made for one indexer. Not thread-safe.
typedef struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;

    // Declares the file types, locations and sound packs to the indexer.
    bool (CLAP_ABI* init) (const struct clap_preset_discovery_provider* provider);
    void (CLAP_ABI* destroy) (const struct clap_preset_discovery_provider* provider);
    // Sends the metadata of the presets at one location to the receiver.
    bool (CLAP_ABI* get_metadata) (const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                                   const char* location, const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (CLAP_ABI* get_extension) (const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

// The host's side of indexing. Not thread-safe; never calls back into the provider from these.
typedef struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;

    bool (CLAP_ABI* declare_filetype) (const struct clap_preset_discovery_indexer* indexer,
                                       const clap_preset_discovery_filetype_t* filetype);
    bool (CLAP_ABI* declare_location) (const struct clap_preset_discovery_indexer* indexer,
                                       const clap_preset_discovery_location_t* location);
    bool (CLAP_ABI* declare_soundpack) (const struct clap_preset_discovery_indexer* indexer,
                                        const clap_preset_discovery_soundpack_t* soundpack);
    const void* (CLAP_ABI* get_extension) (const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

// Every function is thread-safe.
typedef struct clap_preset_discovery_factory {
    uint32_t (CLAP_ABI* count) (const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (CLAP_ABI* get_descriptor) (
        const struct clap_preset_discovery_factory* factory, uint32_t index);
    // The caller destroys the result with provider->destroy.
    const clap_preset_discovery_provider_t* (CLAP_ABI* create) (const struct clap_preset_discovery_factory* factory,
                                                                const clap_preset_discovery_indexer_t* indexer,
                                                                const char* provider_id);
} clap_preset_discovery_factory_t;

// ---- preset-load (CLAP 1.2) ---------------------------------------------------------------------

static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

typedef struct clap_plugin_preset_load {
    // Loads the preset a discovery provider described. [main-thread]
    bool (CLAP_ABI* from_location) (const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                    const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
    // After a failed from_location; os_error 0 when no system error applies. [main-thread]
    void (CLAP_ABI* on_error) (const clap_host_t* host, uint32_t location_kind, const char* location,
                               const char* load_key, int32_t os_error, const char* msg);
    // A preset was loaded; load_key only for a preset inside a container. [main-thread]
    void (CLAP_ABI* loaded) (const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key);
} clap_host_preset_load_t;

// ---- remote-controls (CLAP 1.2) -----------------------------------------------------------------

static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

enum
{
    CLAP_REMOTE_CONTROLS_COUNT = 8
};

typedef struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT]; // CLAP_INVALID_ID: an empty slot
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls {
    // [main-thread]
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    // [main-thread]
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_host_remote_controls {
    // [main-thread]
    void (CLAP_ABI* changed) (const clap_host_t* host);
    // [main-thread]
    void (CLAP_ABI* suggest_page) (const clap_host_t* host, clap_id page_id);
} clap_host_remote_controls_t;

// ---- state-context (CLAP 1.2) -------------------------------------------------------------------

static CLAP_CONSTEXPR const char CLAP_EXT_STATE_CONTEXT[] = "clap.state-context/2";

enum clap_plugin_state_context_type
{
    CLAP_STATE_CONTEXT_FOR_PRESET = 1,
    CLAP_STATE_CONTEXT_FOR_DUPLICATE = 2,
    CLAP_STATE_CONTEXT_FOR_PROJECT = 3,
};

typedef struct clap_plugin_state_context {
    // [main-thread]
    bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream, uint32_t context_type);
    // [main-thread]
    bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream, uint32_t context_type);
} clap_plugin_state_context_t;

#ifdef __cplusplus
}
#endif
