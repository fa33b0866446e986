#pragma once

#include "engine/binaural/HrtfSet.h"

#include <memory>
#include <string>
#include <vector>

namespace Tavi
{

// An HrtfSet at the session's sample rate, laid out for the audio thread: responses
// resampled (band-limited) and stored reversed (the convolution reads them forwards against
// the input history), interaural delays in samples, and a table that finds the neighbouring
// measured directions of any azimuth in a step or two. Made off the audio thread, then
// read-only.
class PreparedHrtf
{
public:
    // The longest response, in taps, that a set prepared at this rate can have (a multiple of 16).
    static int capacityFor (double sampleRate) noexcept;

    // Allocates; nullptr when the set is not consistent.
    static std::unique_ptr<PreparedHrtf> make (const HrtfSet& set, double sampleRate);

    struct Neighbours
    {
        int first, second; // measured directions either side, clockwise
        float weight;      // of the second, 0 at the first
    };

    // For an azimuth in degrees clockwise from the front, in [0, 360).
    Neighbours neighboursOf (float azimuth) const noexcept;

    // Cubic (Catmull-Rom) interpolation across the measured directions: the two neighbours
    // and one more on each side, with weights that sum to 1. Responses interpolated this way
    // change smoothly as a source moves, without a kink at each measured direction.
    struct Blend
    {
        int direction[4];
        float weight[4];
    };

    Blend blendAt (float azimuth) const noexcept;

    // Distinct for every set made, so a renderer tells a new set from an old one at the same address.
    unsigned long long getSerial() const noexcept { return serial; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getLength() const noexcept { return length; } // a multiple of 8
    int getNumDirections() const noexcept { return static_cast<int> (azimuths.size()); }
    const std::string& getName() const noexcept { return name; }
    float getAzimuth (int direction) const noexcept { return azimuths[static_cast<size_t> (direction)]; }

    // Interaural delay in samples (> 0 when the left ear is later) and the reversed responses.
    float interauralDelay (int direction) const noexcept { return delays[static_cast<size_t> (direction)]; }
    const float* reversedLeft (int direction) const noexcept { return left.data() + static_cast<size_t> (direction) * static_cast<size_t> (length); }
    const float* reversedRight (int direction) const noexcept { return right.data() + static_cast<size_t> (direction) * static_cast<size_t> (length); }

    // The flat pair: an impulse at the tap that holds most of the set's energy, as loud as
    // the set's average response (root mean square over every direction and ear).
    int getFlatTap() const noexcept { return flatTap; }
    float getFlatGain() const noexcept { return flatGain; }

private:
    PreparedHrtf() = default;

    static constexpr int lookupBins = 720;

    std::string name;
    unsigned long long serial = 0;
    double sampleRate = 0.0;
    int length = 0, flatTap = 0;
    float flatGain = 1.0f;
    std::vector<float> azimuths, delays, left, right;
    std::vector<int> atOrBeforeBin; // how many directions lie at or before each bin's start

    // From each measured direction clockwise to the next, with the cubic blend's tangent
    // scales (1/2 on an even grid).
    struct Segment
    {
        int before, first, second, after;
        float start, inverseSpan, tangentBefore, tangentAfter;
    };
    std::vector<Segment> segments;

    int segmentOf (float azimuth) const noexcept;
};

} // namespace Tavi
