#pragma once

#include "modulation/KnobLfoBank.h"
#include "modulation/KnobLocks.h"
#include "params/ParameterWriter.h"
#include "presets/FactoryPreset.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace Tavi
{

// A user preset file on disk: its name (file name without extension) and the file.
struct UserPresetInfo
{
    juce::String name;
    juce::File file;
};

// Which preset is current: the last loaded factory preset, and whether a user preset file is
// current instead (then its name).
struct PresetIdentity
{
    int presetIndex = 0;
    bool isUserPreset = false;
    juce::String userPresetName;

    bool operator== (const PresetIdentity&) const = default;
};

// The preset library of one processor: the factory bank, user preset files, favourites, which
// preset is current and whether it was edited since. It changes parameters only through the
// writer, and the LFO slots and locks it is given.
//
// Threads. Everything runs on the message thread, except that a host may call its program
// interface from a thread of its own: loadFactoryPreset without notify, and the readers of the
// identity and names. So the identity is one record behind a mutex, read and written whole and
// never torn; presetModified and suppressModified are atomics. The favourites and the user
// files belong to the message thread. The factory bank never changes after construction.
class PresetManager
{
public:
    PresetManager (ParameterWriter& parameters, KnobLfoBank& lfos, KnobLocks& locks);

    const std::vector<FactoryPreset>& getFactoryBank() const noexcept { return factoryPresets; }

    // Loading: each makes the preset current and clears presetModified; a failed load changes nothing.
    void loadFactoryPreset (int index, bool notify);     // clamped into the bank
    void loadAdjacentFactoryPreset (int step, bool notify); // from presetIndex, wrapping round the bank
    bool loadUserPreset (const juce::String& name, bool notify);
    bool applyPresetXml (const juce::String& xmlText, bool notify);

    // User preset files.
    juce::String buildPresetXml();
    bool saveUserPreset (const juce::String& name, bool replaceExisting = true); // false: a taken name refuses
    juce::String suggestUserPresetName() const;
    juce::String saveAsNewUserPreset (bool addToFavourites);
    // Saves under the first free suggestion from the base (the rule of suggestUserPresetName);
    // the name it chose, or empty on failure.
    juce::String saveNewUserPreset (const juce::String& base);
    bool deleteUserPreset (const juce::String& name);
    // Renames a user preset file under the user data lock. The new name's legal form must be free;
    // a favourite follows the preset, and so does the current preset. On failure nothing changes.
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    std::vector<UserPresetInfo> listUserPresets() const;
    static juce::File getAppDataFolder();
    static juce::File getUserPresetFolder();

    // The current preset.
    PresetIdentity getIdentity() const;
    void setIdentity (const PresetIdentity& identity);
    juce::String getCurrentPresetName() const;
    juce::String getCurrentPresetKey() const;
    juce::String getFactoryPresetName (int index) const; // the fallback name outside the bank

    // A parameter the presets hold has changed: the preset is modified, unless one is loading.
    void parameterChanged() noexcept;

    // Favourite preset keys: a prefix and the preset's name.
    static constexpr const char* factoryKeyPrefix = "factory:";
    static constexpr const char* userKeyPrefix = "user:";
    static juce::String factoryPresetKey (const juce::String& name);
    static juce::String userPresetKey (const juce::String& name);
    static std::set<juce::String> readFavouriteKeys(); // the file as it is now; empty when missing or unreadable
    const std::set<juce::String>& getFavourites() const noexcept { return favourites; }
    bool isFavourite (const juce::String& key) const { return key.isNotEmpty() && favourites.count (key) > 0; }
    void loadFavourites();
    // Reads favorites.txt again, for what other instances changed; a file that cannot be read
    // leaves the set as it was. False then.
    bool reloadFavourites();
    bool saveFavourites();
    bool toggleFavourite (const juce::String& key); // the key's state afterwards; unchanged when the write fails

    // Under the user data lock: reads the file again, sets only this key, writes it back. Other
    // instances' changes since this one last read are kept. False (and lastFailure) on failure.
    bool setFavourite (const juce::String& key, bool on);

    // Why the last save, rename, delete or favourites write failed (one short sentence); empty after a success.
    juce::String getLastFailure() const { return lastFailure; }

    std::atomic<bool> presetModified { false };
    std::atomic<bool> suppressModified { false }; // while set, parameter changes leave presetModified alone

private:
    void makeUserPresetCurrent (const juce::String& name);
    juce::String suggestionBase() const; // the current preset's name
    bool writeText (const juce::File& file, const juce::String& text);
    bool lockUserData(); // every write of a preset or favourites.txt holds it; false when another process keeps it
    bool readFavouritesFile (std::set<juce::String>& keys); // false (and lastFailure) when it exists but cannot be read
    bool writeFavouritesFile (const std::set<juce::String>& keys);
    // With the lock held: reads favorites.txt again, applies the change and writes it back; on
    // success the set in memory is the file's. A file that cannot be read is never replaced.
    bool updateFavouritesFile (const std::function<void (std::set<juce::String>&)>& change);

    ParameterWriter& parameters;
    KnobLfoBank& lfos;
    KnobLocks& locks;
    const std::vector<FactoryPreset> factoryPresets;
    std::set<juce::String> favourites;
    juce::String lastFailure;
    juce::InterProcessLock userDataLock;

    mutable std::mutex identityLock;
    PresetIdentity identity;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace Tavi
