#include "engine/ReflectionNetwork.h"

#include <algorithm>
#include <cmath>

namespace Tavi
{

int ReflectionNetwork::lengthFor (int line, double sampleRate) noexcept
{
    const double samples = std::round (sampleRate * lineMilliseconds[static_cast<std::size_t> (line)] / 1000.0);
    return std::max (32, static_cast<int> (samples));
}

void ReflectionNetwork::prepare (double sampleRate)
{
    for (std::size_t i = 0; i < numLines; ++i)
    {
        lengths[i] = lengthFor (static_cast<int> (i), sampleRate);
        lines[i].assign (static_cast<std::size_t> (lengths[i]), 0.0f);
    }
    clear();
}

void ReflectionNetwork::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    indices.fill (0);
    dampStates.fill (0.0f);
}

} // namespace Tavi
