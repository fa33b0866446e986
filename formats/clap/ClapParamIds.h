#pragma once

#include "params/ParameterTable.h"

#include <cstdint>
#include <string_view>

namespace Tavi::Clap
{

// Host-facing CLAP parameter ids: the parameter table's clapId column. Hosts store automation
// and parameter references by these numbers, so an id must never change: a new parameter takes
// the next unused number and a removed one leaves its number unused.

// A parameter missing from the table still gets a fixed id: a 32-bit FNV-1a hash of its ID
// string with the top bit set, so it can never meet a table entry (nor CLAP_INVALID_ID).
constexpr uint32_t hashedParamId (std::string_view parameterId) noexcept
{
    uint32_t hash = 2166136261u;
    for (const char c : parameterId)
        hash = (hash ^ (uint8_t) c) * 16777619u;
    const uint32_t id = hash | 0x80000000u;
    return id == 0xffffffffu ? 0xfffffffeu : id;
}

constexpr uint32_t clapParamIdFor (std::string_view parameterId) noexcept
{
    if (const auto* p = findParameter (parameterId))
        return p->clapId;
    return hashedParamId (parameterId);
}

static_assert (clapParamIdFor ("mode") == 1 && clapParamIdFor ("bypass") == 16, "the ids hosts have stored");

} // namespace Tavi::Clap
