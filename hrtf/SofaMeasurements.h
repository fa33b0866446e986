#pragma once

#include <string>
#include <vector>

namespace Tavi
{

// What a SOFA file of free-field head-related impulse responses holds, as plain values.
struct SofaMeasurements
{
    // SOFA's spherical coordinates: degrees counter-clockwise from the front, degrees up, metres.
    struct Direction
    {
        float azimuth = 0.0f, elevation = 0.0f, distance = 1.0f;
    };

    std::string name;
    double sampleRate = 0.0;
    int numReceivers = 0, numTaps = 0;
    int leftReceiver = 0;                // the other receiver is the right ear
    std::vector<Direction> directions;   // one per measurement
    std::vector<float> responses;        // measurement after measurement, receiver after receiver
    std::vector<float> delays;           // samples per measurement and receiver; empty when none

    const float* response (int measurement, int receiver) const noexcept
    {
        return responses.data() + (static_cast<size_t> (measurement) * static_cast<size_t> (numReceivers) + static_cast<size_t> (receiver)) * static_cast<size_t> (numTaps);
    }

    float delay (int measurement, int receiver) const noexcept
    {
        return delays.empty() ? 0.0f : delays[static_cast<size_t> (measurement) * static_cast<size_t> (numReceivers) + static_cast<size_t> (receiver)];
    }
};

// What a set must have to be rendered.
struct SofaLimits
{
    static constexpr int receivers = 2;
    static constexpr int maxTaps = 1024;
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;
    static constexpr float maxHorizontalElevation = 5.0f; // degrees: what counts as elevation 0
    static constexpr float maxAzimuthGap = 30.0f;         // degrees between horizontal neighbours
    static constexpr float maxDelaySeconds = 0.02f;       // a measurement's own delay
    static constexpr long long maxFileBytes = 256ll << 20;
};

} // namespace Tavi
