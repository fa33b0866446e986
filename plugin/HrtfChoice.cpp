/*
 * Keeps the chosen set, its path and its notice together under one lock. Every change ends in
 * publishLocked(), which prepares the set for the current rate and hands it to the engine.
 * loadFile() reads the file before it takes the lock, so other callers do not wait for the disk.
 */
#include "plugin/HrtfChoice.h"

#include "hrtf/HrtfSetLoader.h"

namespace Tavi
{

HrtfChoice::HrtfChoice (SpatialEngine& e) : engine (e), set (HrtfSetLoader::builtIn())
{
}

void HrtfChoice::prepare (double sampleRate)
{
    const juce::ScopedLock sl (lock);
    // Preparing again at the same rate keeps the set that is already published.
    if (sampleRate == preparedRate)
        return;
    preparedRate = sampleRate;
    publishLocked();
}

// The caller holds the lock. Until the first prepare() the rate is 0 and nothing is published;
// prepare() then publishes whatever was chosen meanwhile.
void HrtfChoice::publishLocked()
{
    if (preparedRate > 0.0)
        engine.publishHrtfSet (PreparedHrtf::make (set, preparedRate));
    ++version;
}

bool HrtfChoice::loadFile (const juce::String& path, juce::String& error)
{
    auto result = HrtfSetLoader::load (path.toStdString());
    if (! result.error.empty())
    {
        error = juce::String::fromUTF8 (result.error.c_str());
        return false;
    }
    const juce::ScopedLock sl (lock);
    set = std::move (result.set);
    userPath = path;
    notice = {};
    publishLocked();
    return true;
}

void HrtfChoice::useBuiltIn()
{
    const juce::ScopedLock sl (lock);
    set = HrtfSetLoader::builtIn();
    userPath = notice = {};
    publishLocked();
}

void HrtfChoice::restore (const juce::String& path)
{
    {
        const juce::ScopedLock sl (lock);
        // With a notice present the same path is tried again, as the file may have come back.
        if (path == userPath && notice.isEmpty())
            return; // already playing
    }
    if (path.isEmpty())
    {
        useBuiltIn();
        return;
    }
    juce::String error;
    if (loadFile (path, error))
        return;

    const juce::ScopedLock sl (lock);
    set = HrtfSetLoader::builtIn();
    userPath = path;
    // juce::File needs an absolute path, so any other text is shown as it stands and reported as
    // missing.
    const auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path;
    notice = (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
                  ? "The saved HRTF file " + name + " cannot be used (" + error + "): "
                  : "The saved HRTF file " + name + " is missing: ")
           + "the built-in set plays.";
    publishLocked();
}

juce::String HrtfChoice::getUserPath() const
{
    const juce::ScopedLock sl (lock);
    return userPath;
}

juce::String HrtfChoice::getSetName() const
{
    const juce::ScopedLock sl (lock);
    return juce::String::fromUTF8 (set.name.c_str());
}

juce::String HrtfChoice::getNotice() const
{
    const juce::ScopedLock sl (lock);
    return notice;
}

void HrtfChoice::collect()
{
    engine.collectHrtfSets();
}

} // namespace Tavi
