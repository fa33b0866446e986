#pragma once

// The built-in set, written at build time by tavi-hrtf-generator (see HrtfSet for the layout).
namespace Tavi::BuiltInHrtfData
{
extern const char* const name;
extern const double sampleRate;
extern const int length;
extern const int numDirections;
extern const float azimuths[];
extern const float interauralDelays[];
extern const float left[];
extern const float right[];
} // namespace Tavi::BuiltInHrtfData
