#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tavi
{

// Head-related impulse responses on the horizontal plane, both ears per direction, ready to
// render: time-aligned (the interaural delay taken out of the responses and kept as a
// number) and trimmed. The built-in table and a user's SOFA
// file both give this record. Plain C++, no framework: the build-time generator uses it too.
struct HrtfSet
{
    // Length of the trimmed responses. A set's length is this at its rate, in whole groups of four.
    static constexpr double responseSeconds = 0.0022;

    std::string name;
    double sampleRate = 0.0;
    int length = 0;                       // taps per response, a multiple of 4
    std::vector<float> azimuths;          // degrees clockwise from the front, ascending in [0, 360)
    std::vector<float> interauralDelays;  // seconds per direction; > 0 when the left ear hears later
    std::vector<float> left, right;       // the responses, direction after direction

    int numDirections() const noexcept { return static_cast<int> (azimuths.size()); }
    const float* leftResponse (int direction) const noexcept { return left.data() + static_cast<size_t> (direction) * static_cast<size_t> (length); }
    const float* rightResponse (int direction) const noexcept { return right.data() + static_cast<size_t> (direction) * static_cast<size_t> (length); }

    // Sizes agree, the azimuths ascend inside [0, 360) and the rate is usable.
    bool isConsistent() const noexcept
    {
        const auto n = azimuths.size();
        if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0) || length <= 0 || length % 4 != 0 || n < 2
            || interauralDelays.size() != n || left.size() != n * static_cast<size_t> (length) || right.size() != left.size())
            return false;
        for (size_t i = 0; i < n; ++i)
            if (! (azimuths[i] >= 0.0f && azimuths[i] < 360.0f) || (i > 0 && ! (azimuths[i] > azimuths[i - 1])))
                return false;
        return true;
    }
};

} // namespace Tavi
