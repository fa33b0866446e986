#pragma once

#include <juce_core/juce_core.h>

namespace Tavi::Tools
{

// Exit codes of the command-line tools.
inline constexpr int exitFailure = 1;     // reading, processing or writing failed
inline constexpr int exitBadArgument = 2; // the command line was refused

// Writes "TOOL: MESSAGE" as one line on the standard error and returns the exit code.
int fail (const char* tool, const juce::String& message, int code = exitFailure);

} // namespace Tavi::Tools
