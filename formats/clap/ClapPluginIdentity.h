#pragma once

namespace Tavi::Clap
{

// The plug-in's CLAP identity, shared by its descriptor and the preset provider.
inline constexpr const char* pluginId = "audio.tobrel.tavi";
inline constexpr const char* pluginVendor = "Tobrel Audio";

} // namespace Tavi::Clap
