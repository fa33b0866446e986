#pragma once

#include "formats/clap/ClapExtensions.h"

#include <optional>
#include <string>

namespace Tavi::Clap
{

// The preset-discovery factory: one provider that declares the .tavipreset file type, the
// factory bank inside the plug-in (load key: the preset's index) and the user preset folder.
const clap_preset_discovery_factory_t& presetDiscoveryFactory() noexcept;

// The load key of factory preset `index`, and back: a plain decimal index inside the bank.
std::string factoryLoadKey (int index);
std::optional<int> factoryIndexOfLoadKey (const char* loadKey, int bankSize) noexcept;

} // namespace Tavi::Clap
