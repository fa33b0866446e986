/*
 * Reports an error on stderr, turning newlines into spaces to keep it one line.
 */
#include "tools/common/Failure.h"

#include <cstdio>

namespace Tavi::Tools
{

int fail (const char* tool, const juce::String& message, int code)
{
    std::fprintf (stderr, "%s: %s\n", tool, message.replace ("\n", " ").toRawUTF8());
    return code;
}

} // namespace Tavi::Tools
