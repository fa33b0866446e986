/*
 * Replaces a target file in steps: prepare creates a temporary file, the content goes into it, and
 * commit renames it over the target. Writing and committing fail with a message unless prepare has
 * succeeded. Content can come through writeContent or from a caller that writes to the temporary
 * file itself.
 */
#include "tools/common/PendingOutputFile.h"

namespace Tavi::Tools
{

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

PendingOutputFile::PendingOutputFile (const juce::File& targetFile) : target (targetFile) {}

juce::Result PendingOutputFile::prepare()
{
    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + quoted (target) + ": it is a folder");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail ("cannot write " + quoted (target) + ": folder " + quoted (folder) + " does not exist");

    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    // Registered before the file is created, so an interruption between the two steps cannot leave
    // it behind. The handler's unlink does nothing if the file is not there yet.
    removal = std::make_unique<RemovedOnInterruption> (temporary->getFile());
    const auto result = temporary->getFile().create();
    if (result.failed())
    {
        // Dropping it makes later writeContent and commit calls fail rather than use a file that
        // was not created.
        temporary.reset();
        return juce::Result::fail ("cannot write " + quoted (target) + ": " + result.getErrorMessage());
    }
    return juce::Result::ok();
}

juce::File PendingOutputFile::getTemporaryFile() const
{
    return temporary != nullptr ? temporary->getFile() : juce::File();
}

juce::Result PendingOutputFile::writeContent (const juce::MemoryBlock& data)
{
    if (temporary == nullptr)
        return juce::Result::fail ("cannot write " + quoted (target));
    juce::FileOutputStream out (temporary->getFile());
    if (out.openedOk())
    {
        // A FileOutputStream opens an existing file at its end, so without the rewind and
        // truncation a second call would append.
        out.setPosition (0);
        out.truncate();
        out.write (data.getData(), data.getSize());
        out.flush();
    }
    // One check covers opening, writing and flushing, since the stream keeps its error status.
    if (! out.getStatus().wasOk())
        return juce::Result::fail ("cannot write " + quoted (target) + ": " + out.getStatus().getErrorMessage());
    return juce::Result::ok();
}

juce::Result PendingOutputFile::commit()
{
    if (temporary == nullptr || ! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + quoted (target) + ": renaming the temporary file failed");
    return juce::Result::ok();
}

} // namespace Tavi::Tools
