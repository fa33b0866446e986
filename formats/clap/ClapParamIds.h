#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Tavi::Clap
{

// Host-facing CLAP parameter ids. Hosts store automation and parameter references by these
// numbers, so an entry must never change: a new parameter takes the next unused number and a
// removed one leaves its number unused.
//
//   id  parameter      id  parameter
//    1  mode            9  monoBassHz
//    2  sync           10  mix
//    3  syncRate       11  dualMode
//    4  freeHz         12  reverseDir
//    5  radius         13  reactOn
//    6  depth          14  manualX
//    7  doppler        15  manualY
//    8  air            16  bypass
struct StableParamId
{
    const char* parameterId;
    uint32_t clapId;
};

inline constexpr std::array<StableParamId, 16> stableParamIds { {
    { "mode", 1 },     { "sync", 2 },        { "syncRate", 3 },    { "freeHz", 4 },
    { "radius", 5 },   { "depth", 6 },       { "doppler", 7 },     { "air", 8 },
    { "monoBassHz", 9 }, { "mix", 10 },      { "dualMode", 11 },   { "reverseDir", 12 },
    { "reactOn", 13 }, { "manualX", 14 },    { "manualY", 15 },    { "bypass", 16 },
} };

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
    for (const auto& entry : stableParamIds)
        if (parameterId == entry.parameterId)
            return entry.clapId;
    return hashedParamId (parameterId);
}

} // namespace Tavi::Clap
