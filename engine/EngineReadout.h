#pragma once

#include "engine/PositionRing.h"

#include <atomic>

namespace Tavi
{

// What the engine publishes after each block. Every field is its own atomic, written
// by the audio thread and read by the editor with relaxed ordering.
struct EngineReadout
{
    std::atomic<float> sourceX { 0.0f };
    std::atomic<float> sourceY { 0.65f };
    std::atomic<float> mirrorX { 0.0f };
    std::atomic<float> mirrorY { -0.65f };
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };
    PositionRing positions; // the source's path at a finer rate than one point per block

    static void store (std::atomic<float>& field, float value) noexcept { field.store (value, std::memory_order_relaxed); }
    static float load (const std::atomic<float>& field) noexcept { return field.load (std::memory_order_relaxed); }
};

} // namespace Tavi
