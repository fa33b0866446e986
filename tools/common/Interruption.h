#pragma once

#include <juce_core/juce_core.h>

namespace Tavi::Tools
{

// SIGINT and SIGTERM end the tool wherever it is, a read that never returns included: the
// handler removes every registered temporary file (the preset writer's too), writes one line ("TOOL: interrupted") and
// ends the process by the same signal, so its caller sees how it ended.
void catchInterruptions (const char* toolName);

// A file removed by the handler while this object lives (a temporary output).
class RemovedOnInterruption
{
public:
    explicit RemovedOnInterruption (const juce::File& file);
    ~RemovedOnInterruption();

    RemovedOnInterruption (const RemovedOnInterruption&) = delete;
    RemovedOnInterruption& operator= (const RemovedOnInterruption&) = delete;

private:
    int slot = -1;
};

} // namespace Tavi::Tools
