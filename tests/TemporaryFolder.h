#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace Tavi::Testing
{

// A new, empty folder under /tmp, unique even among test processes running side by side
// (mkdtemp, not a "next free name" search). Returns an invalid File when it cannot be made.
inline juce::File makeTemporaryFolder (const char* prefix)
{
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    if (const char* made = ::mkdtemp (pattern.data()))
        return juce::File (made);
    return {};
}

} // namespace Tavi::Testing
