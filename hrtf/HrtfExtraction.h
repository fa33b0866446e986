#pragma once

#include "engine/binaural/HrtfSet.h"
#include "hrtf/SofaMeasurements.h"

#include <string>
#include <vector>

namespace Tavi
{

// Turns a SOFA file's measurements into a renderable HrtfSet, or refuses them. The responses
// keep their own colour (no equalisation, which would shift the octave-band level
// differences between the ears):
// 1. the horizontal plane: for every measured azimuth the measurement nearest elevation 0
//    (within SofaLimits::maxHorizontalElevation), which must cover the circle without a gap
//    wider than SofaLimits::maxAzimuthGap;
// 2. the interaural delay of each direction: the difference of the ears' onsets, an onset
//    being where the response first reaches a tenth (-20 dB) of its peak magnitude, linearly
//    interpolated between the two samples around it; plus the difference of the ears' own
//    delays in the file (the leading edge, smooth around the head where a cross-correlation
//    peak jumps between lobes behind the ears);
// 3. time alignment: the later ear advanced by the interaural delay (band-limited), so both
//    ears start together and neighbouring directions interpolate without combing;
// 4. the common onset removed (the earliest onset of the set, less a short margin) and the
//    responses trimmed to HrtfSet::responseSeconds with a half-cosine fade at the end.
class HrtfExtraction
{
public:
    struct Result
    {
        HrtfSet set;
        std::string error; // empty on success, else a sentence for the user
    };

    static Result extract (const SofaMeasurements& measurements);

    // Where a response first reaches onsetThreshold of its peak magnitude, in fractional samples.
    static constexpr double onsetThreshold = 0.1;
    static double onsetOf (const float* response, int length);
};

} // namespace Tavi
