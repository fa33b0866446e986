#pragma once

namespace Tavi
{

// How the ears hear a source: constant-power panning with a delay and a head shadow, or
// measured head-related responses.
enum class HeadModel : int { classic = 0, binaural = 1 };
inline constexpr int numHeadModels = 2;

// Per-block snapshot of every parameter, built by the processor and possibly pushed
// outside the parameter ranges by the knob LFOs; the engine clamps what it uses.
struct EngineSettings
{
    int mode = 0;
    bool sync = true;
    int syncRate = 6;
    float freeHz = 0.25f;
    float radius = 0.78f;
    float depth = 0.74f;
    float doppler = 0.24f;
    float air = 0.30f;
    float monoBassHz = 110.0f;
    float mix = 1.0f;
    bool dualMode = false;
    bool reverseDir = false;
    bool reactOn = false;
    float manualX = 0.0f;
    float manualY = 0.65f;
    bool bypass = false;
    int headModel = 0; // a HeadModel

    bool operator== (const EngineSettings&) const = default;
};

} // namespace Tavi
