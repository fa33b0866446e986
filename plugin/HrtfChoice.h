#pragma once

#include "engine/SpatialEngine.h"
#include "engine/binaural/HrtfSet.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace Tavi
{

// Which head-related set the binaural model renders: the built-in one or a user's SOFA
// file, prepared at the engine's rate and handed to it. Message thread (prepare may come from
// the host's thread before audio runs; a lock keeps the two apart, never the audio thread).
class HrtfChoice
{
public:
    explicit HrtfChoice (SpatialEngine& engine);

    // The engine was prepared at a new rate: the current set is made again for it.
    void prepare (double sampleRate);

    // Reads and checks a SOFA file; on success it plays from the next block and is the user's
    // set. A refusal keeps the current set and says why in `error`.
    bool loadFile (const juce::String& path, juce::String& error);

    // Back to the built-in set.
    void useBuiltIn();

    // A saved path (empty: the built-in set). A file that is gone or no longer readable
    // falls back to the built-in set and leaves a notice; the path is kept for the next save.
    void restore (const juce::String& path);

    juce::String getUserPath() const;  // empty for the built-in set
    juce::String getSetName() const;   // of the set that plays
    juce::String getNotice() const;    // why the user's set does not play, else empty
    int getVersion() const noexcept { return version.load(); } // changes with every change above

    // Frees the sets the audio thread let go of.
    void collect();

private:
    void publishLocked();

    SpatialEngine& engine;
    mutable juce::CriticalSection lock;
    HrtfSet set;
    juce::String userPath, notice;
    double preparedRate = 0.0;
    std::atomic<int> version { 0 };
};

} // namespace Tavi
