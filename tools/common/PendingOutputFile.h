#pragma once

#include "tools/common/Interruption.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Tavi::Tools
{

// An output written to a temporary file beside its target and renamed over the target only
// on commit, so a failed run never leaves a partial file. The temporary file is removed when
// the object goes away uncommitted, or when the tool is interrupted.
class PendingOutputFile
{
public:
    explicit PendingOutputFile (const juce::File& target);

    // Checks that the target's folder exists and takes a file, and creates the temporary file.
    juce::Result prepare();

    const juce::File& getTarget() const noexcept { return target; }
    juce::File getTemporaryFile() const;

    // Writes the whole content at once into the temporary file.
    juce::Result writeContent (const juce::MemoryBlock& data);

    // Renames the temporary file over the target.
    juce::Result commit();

private:
    juce::File target;
    std::unique_ptr<RemovedOnInterruption> removal;
    std::unique_ptr<juce::TemporaryFile> temporary;
};

// "'path'" for messages.
juce::String quoted (const juce::File& file);

} // namespace Tavi::Tools
