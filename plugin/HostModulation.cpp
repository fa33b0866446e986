#include "plugin/HostModulation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tavi
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // The continuous parameters and the snapshot fields they feed.
    const std::pair<const char*, float EngineSettings::*> continuousFields[] {
        { ParamIDs::freeHz, &EngineSettings::freeHz },   { ParamIDs::radius, &EngineSettings::radius },
        { ParamIDs::depth, &EngineSettings::depth },     { ParamIDs::doppler, &EngineSettings::doppler },
        { ParamIDs::air, &EngineSettings::air },         { ParamIDs::monoBassHz, &EngineSettings::monoBassHz },
        { ParamIDs::mix, &EngineSettings::mix },         { ParamIDs::manualX, &EngineSettings::manualX },
        { ParamIDs::manualY, &EngineSettings::manualY },
    };
} // namespace

void HostModulation::bind (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& [id, field] : continuousFields)
    {
        const auto* parameter = parameters.getParameter (id);
        const int index = parameter != nullptr ? parameter->getParameterIndex() : -1;
        if (index < 0 || index >= numParameters)
            continue;
        const auto& range = parameter->getNormalisableRange();
        targets[(size_t) index] = { field, range.start, range.end };
    }
}

bool HostModulation::isTarget (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 && parameterIndex < numParameters && targets[(size_t) parameterIndex].field != nullptr;
}

void HostModulation::set (int parameterIndex, float offset) noexcept
{
    if (isTarget (parameterIndex) && ! std::isnan (offset))
        offsets[(size_t) parameterIndex].store (std::clamp (offset, -1.0f, 1.0f), relaxed);
}

float HostModulation::get (int parameterIndex) const noexcept
{
    return isTarget (parameterIndex) ? offsets[(size_t) parameterIndex].load (relaxed) : 0.0f;
}

void HostModulation::clear() noexcept
{
    for (auto& offset : offsets)
        offset.store (0.0f, relaxed);
}

void HostModulation::applyTo (EngineSettings& settings) const noexcept
{
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& t = targets[i];
        const float offset = offsets[i].load (relaxed);
        if (t.field == nullptr || offset == 0.0f)
            continue;
        auto& value = settings.*(t.field);
        value = std::clamp (value + offset * (t.end - t.start), t.start, t.end);
    }
}

} // namespace Tavi
