#pragma once

#include <clap/plugin.h>

namespace Tavi::Clap
{

// The C function tables through which a host reaches a ClapPlugin (plugin_data).
void fillPluginCallbacks (clap_plugin_t& plugin) noexcept;
const void* findExtension (const char* id) noexcept;

} // namespace Tavi::Clap
