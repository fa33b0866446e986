/*
 * Sizes and clears the delay-line stores, whose power-of-two length lets the cursor wrap its index
 * with a mask.
 */
#include "engine/SourceDelayLines.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

int SourceDelayLines::sizeFor (double sampleRate) noexcept
{
    // At 44.1 kHz this is 2867 + 16 = 2883, which the loop rounds up to 4096.
    const int needed = static_cast<int> (std::ceil (0.065 * sampleRate)) + 16;
    int n = 256;
    while (n < needed)
        n *= 2;
    return n;
}

void SourceDelayLines::prepare (double sampleRate, bool lineThreeOfItsOwn)
{
    size = sizeFor (sampleRate);
    mask = size - 1;
    maximumDelay = static_cast<float> (size - 5);
    for (auto& line : lines)
        line.assign (2 * static_cast<size_t> (size), 0.0f);
    if (! lineThreeOfItsOwn)
        lines[3] = {};
    writeIndex = 0;
}

void SourceDelayLines::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

} // namespace Tavi
