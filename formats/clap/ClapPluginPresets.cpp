/*
 * Loads presets that the host picks through preset discovery, and describes the remote-control
 * pages that a controller surface shows. A load goes through ProcessorAdapter into the processor,
 * then has the host reread the parameter values, reports the outcome and checks whether the pages
 * changed. The two halves meet in remoteSpeedIsSyncRate: a preset can flip tempo sync, and sync
 * decides which parameter the speed slot stands for.
 */
#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapPresetDiscovery.h"
#include "formats/clap/ClapProcessorAdapter.h"
#include "formats/clap/ClapRemoteControls.h"

#include <cstring>

namespace Tavi::Clap
{

//==================================================================================================
// preset-load: the locations and load keys that the preset provider declared.

bool ClapPlugin::loadPresetFromLocation (uint32_t locationKind, const char* location, const char* loadKey)
{
    const auto refuse = [&] (const char* message)
    {
        // Location and key go back just as the host passed them, so it can match the error to its
        // request.
        if (hostPresetLoad != nullptr && hostPresetLoad->on_error != nullptr)
            hostPresetLoad->on_error (&host, locationKind, location, loadKey, 0, message);
        return false;
    };

    if (processor == nullptr)
        return refuse ("the plug-in is not initialised");

    bool loaded = false;
    {
        // The host reads the new values through the rescan below; they are not edits to record.
        const ParamChangeForwarder::HostChange fromHost (*forwarder);

        if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        {
            // The key alone picks a factory preset; the location plays no part for this kind.
            const auto index = factoryIndexOfLoadKey (loadKey, (int) ProcessorAdapter::factoryPresets().size());
            if (! index.has_value())
                return refuse ("no factory preset has this load key");
            loaded = ProcessorAdapter::loadFactoryPreset (*processor, *index);
        }
        else if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
        {
            const auto path = juce::String::fromUTF8 (location != nullptr ? location : "");
            if (! juce::File::isAbsolutePath (path))
                return refuse ("the preset location is not an absolute file path");
            loaded = ProcessorAdapter::loadPresetFile (*processor, juce::File (path));
        }
        else
        {
            return refuse ("unknown preset location kind");
        }
    }

    if (! loaded)
        return refuse ("the preset could not be read");

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    // A file holds a single preset, so the key is reported only for the factory bank.
    if (hostPresetLoad != nullptr && hostPresetLoad->loaded != nullptr)
        hostPresetLoad->loaded (&host, locationKind, location,
                                locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? loadKey : nullptr);
    // Has to follow the load, which may have flipped sync.
    tellHostIfRemotePagesChanged();
    return true;
}

//==================================================================================================
// remote-controls

uint32_t ClapPlugin::remotePageCount() const noexcept
{
    return (uint32_t) remotePages.size();
}

bool ClapPlugin::remotePage (uint32_t index, clap_remote_controls_page_t& page) const
{
    if (index >= remotePages.size() || processor == nullptr)
        return false;

    const auto& source = remotePages[index];
    page = {};
    // The array size bounds the copy, so a long name is cut and still ends in a terminator.
    juce::String (source.name).copyToUTF8 (page.section_name, sizeof (page.section_name));
    juce::String (source.name).copyToUTF8 (page.page_name, sizeof (page.page_name));
    page.page_id = source.pageId;
    page.is_for_preset = false;

    for (size_t slot = 0; slot < source.parameterIds.size(); ++slot)
    {
        const char* id = source.parameterIds[slot];
        // Empty slots are null, so the null test must come before strcmp. The choice uses the
        // stored flag, not the live parameter, so the page agrees with what the host was last
        // told.
        if (id != nullptr && std::strcmp (id, speedSlot) == 0)
            id = remoteSpeedIsSyncRate ? "syncRate" : "freeHz";
        page.param_ids[slot] = clapIdOfParameter (id);
    }
    return true;
}

bool ClapPlugin::speedSlotIsSyncRate() const noexcept
{
    const int sync = paramIndexForId (clapIdOfParameter ("sync"));
    // Without a sync parameter the slot counts as sync rate, and the short circuit keeps the
    // negative index away from params.
    return sync < 0 || params[(size_t) sync].parameter->getValue() >= 0.5f;
}

// The speed slot follows tempo sync; the host hears of it when sync has flipped. [main-thread]
void ClapPlugin::tellHostIfRemotePagesChanged()
{
    const bool syncRate = speedSlotIsSyncRate();
    if (syncRate == remoteSpeedIsSyncRate)
        return;

    // Stored before the host is called, because the host may read the pages from inside changed().
    remoteSpeedIsSyncRate = syncRate;
    if (hostRemoteControls != nullptr && hostRemoteControls->changed != nullptr)
        hostRemoteControls->changed (&host);
}

} // namespace Tavi::Clap
