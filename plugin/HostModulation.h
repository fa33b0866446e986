#pragma once

#include "engine/EngineSettings.h"
#include "params/ParameterTable.h"

#include <array>
#include <atomic>

namespace Tavi
{

// Offsets that a host adds on top of the continuous parameters without changing them, one per
// parameter in host order, each a fraction of the parameter's range (-1 ... 1). The format
// layer writes them, the block adds them to its settings snapshot and the editor draws them.
// Lock-free and allocation-free; the targets are the table's continuous (number) parameters.
class HostModulation
{
public:
    bool isTarget (int parameterIndex) const noexcept;
    void set (int parameterIndex, float offset) noexcept; // clamped to -1 ... 1; ignored for a non-target
    float get (int parameterIndex) const noexcept;        // 0 for a non-target
    void clear() noexcept;

    // Adds each offset, scaled to its parameter's range, to the field it feeds, clamped to the range.
    void applyTo (EngineSettings& settings) const noexcept;

private:
    std::array<std::atomic<float>, numParameters> offsets {};
    std::atomic<bool> anyOffset { false }; // set with the first offset that is not 0, until clear()
};

} // namespace Tavi
