#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Tavi
{

// Replaces a file's whole content so that a crash, a full disk or a file-size limit never leaves
// it short: the bytes go to a hidden temporary file in the same folder (checked write, flush,
// fsync, size verified), which is then renamed over the target and the folder flushed.
// On failure the old file is untouched, the temporary file removed, false returned and the reason
// written to `reason` (one short sentence). Creates the target's folder when it is missing.
bool writeFileAtomically (const juce::File& target, const void* data, size_t size, juce::String& reason);

// The text as UTF-8, without a terminating NUL.
bool writeFileAtomically (const juce::File& target, const juce::String& text, juce::String& reason);

// Renames a file within its folder, never over an existing one (a name already taken, even by
// a dangling link, refuses), and flushes the folder. False and the reason otherwise; then
// nothing has moved.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to, juce::String& reason);

// Told of each temporary file while it exists, so that a command-line tool can remove it when it
// is interrupted. Set before any write; the plug-in sets none.
struct TemporaryFileWatcher
{
    void (*onCreated) (const char* path) = nullptr;
    void (*onGone) () = nullptr;
};
void setTemporaryFileWatcher (TemporaryFileWatcher watcher);

// Temporary files made by the writer start with this; listings skip them.
inline constexpr const char* atomicWriteTemporaryPrefix = ".tavi-write-";

} // namespace Tavi
