#pragma once

#include "engine/EngineSettings.h"

#include <cmath>

namespace Tavi
{

// The last finite value of every float setting: a setting that is not finite (a faulty host,
// a modulation gone wrong) is taken as it, so nothing non-finite reaches a ramp, a filter or a
// delay line. Before any finite value has come, the defaults stand in.
class FiniteSettings
{
public:
    EngineSettings take (EngineSettings s) noexcept
    {
        for (auto field : { &EngineSettings::freeHz, &EngineSettings::radius, &EngineSettings::depth,
                            &EngineSettings::doppler, &EngineSettings::air, &EngineSettings::monoBassHz,
                            &EngineSettings::mix, &EngineSettings::manualX, &EngineSettings::manualY })
        {
            if (std::isfinite (s.*field))
                last.*field = s.*field;
            else
                s.*field = last.*field;
        }
        return s;
    }

private:
    EngineSettings last;
};

} // namespace Tavi
