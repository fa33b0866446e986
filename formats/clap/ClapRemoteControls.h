#pragma once

#include "formats/clap/ClapExtensions.h"

#include <array>

namespace Tavi::Clap
{

// The remote-control pages a controller surface gets, by parameter ID. A slot whose parameter
// the processor does not have stays empty, so every page names existing parameters only.
struct RemotePage
{
    clap_id pageId;
    const char* name;
    std::array<const char*, CLAP_REMOTE_CONTROLS_COUNT> parameterIds; // null: empty slot
};

// The speed slot: the sync rate while tempo sync is on, the free rate while it is off.
inline constexpr const char* speedSlot = "<speed>";

inline constexpr std::array<RemotePage, 2> remotePages { {
    { 1, "Motion", { "mode", speedSlot, "radius", "reverseDir", "dualMode", "reactOn", "manualX", "manualY" } },
    { 2, "Space", { "depth", "doppler", "air", "monoBassHz", "mix", "headModel", "bypass", nullptr } },
} };

} // namespace Tavi::Clap
