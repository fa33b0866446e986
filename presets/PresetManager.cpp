/*
 * Loads presets into the parameters, LFO slots and locks, and keeps user presets and favourite
 * keys as files under one app data folder. A load writes its values with suppressModified raised
 * and then clears presetModified; the identity record says which preset those values came from. A
 * save turns the current state into XML and names the file by the legal form of the given name.
 * Changes to preset files and favourites hold userDataLock, and the favourites in memory are
 * refreshed from the file after a change. Failed writes leave their reason in lastFailure.
 */
#include "presets/PresetManager.h"

#include "presets/AtomicFileWriter.h"
#include "presets/UserFileReader.h"
#include "modulation/KnobLfoTree.h"
#include "params/ParameterLayout.h"
#include "presets/PresetNaming.h"
#include "presets/UntrustedXml.h"
#include "presets/Utf8Validation.h"

#include <algorithm>

namespace Tavi
{

namespace
{
    constexpr const char* favouritesFileName = "favorites.txt";
    constexpr const char* lineEnd = "\r\n";

    // A crash between write and rename leaves a writer's temporary file; one older than this
    // belongs to no write still running.
    constexpr juce::int64 leftoverAgeMs = 60 * 1000;

    // Looks only at files directly in the folder. A temporary file 10 seconds old may belong to
    // another instance's write and stays; one 61 seconds old goes.
    void removeLeftoverTemporaries (const juce::File& folder)
    {
        const auto now = juce::Time::getCurrentTime();
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String (atomicWriteTemporaryPrefix) + "*",
                                                                juce::File::findFiles))
            if ((now - entry.getModificationTime()).inMilliseconds() > leftoverAgeMs)
                entry.getFile().deleteFile();
    }

    // Every preset file operation goes through this: a refused name gives an invalid File.
    juce::File userPresetFile (const juce::String& legalName)
    {
        return presetFileIn (PresetManager::getUserPresetFolder(), legalName);
    }

    void replaceChild (juce::ValueTree& parent, const juce::ValueTree& child)
    {
        // The state copy may already carry a child of this type, and a plain append would leave
        // the stale one in front, where getChildWithName finds it first.
        parent.removeChild (parent.getChildWithName (child.getType()), nullptr);
        parent.appendChild (child, nullptr);
    }

    // Raises a flag for as long as it lives.
    struct ScopedFlag
    {
        // The destructor sets false rather than restoring the earlier value, so two of these on
        // one flag must not overlap: the first to end would lower it for both.
        explicit ScopedFlag (std::atomic<bool>& f) : flag (f) { flag = true; }
        ~ScopedFlag() { flag = false; }
        std::atomic<bool>& flag;
    };
} // namespace

// No preset is applied here: the identity starts at index 0 and the parameters keep the values
// they have. An unreadable favourites file does not stop construction; the set is then empty and
// lastFailure holds the reason.
PresetManager::PresetManager (ParameterWriter& p, KnobLfoBank& l, KnobLocks& k)
    : parameters (p), lfos (l), locks (k), factoryPresets (makeFactoryBank()),
      // One lock per user data folder, so that separate homes (tests, other users) never wait on each other.
      userDataLock ("Tavi-" + juce::String::toHexString (getAppDataFolder().getFullPathName().hashCode64()))
{
    removeLeftoverTemporaries (getAppDataFolder());
    removeLeftoverTemporaries (getUserPresetFolder());
    loadFavourites();
}

//==============================================================================
PresetIdentity PresetManager::getIdentity() const
{
    const std::scoped_lock sl (identityLock);
    return identity;
}

void PresetManager::setIdentity (const PresetIdentity& newIdentity)
{
    const std::scoped_lock sl (identityLock);
    identity = newIdentity;
}

// Every user file write goes through here: atomic and durable, with the lines ending as before.
bool PresetManager::writeText (const juce::File& file, const juce::String& text)
{
    // Going to a bare \n first keeps an existing \r\n from becoming \r\r\n: "a\r\nb\n" turns into
    // "a\nb\n", then "a\r\nb\r\n".
    const auto normalised = text.replace ("\r\n", "\n").replace ("\n", lineEnd);
    return writeFileAtomically (file, normalised, lastFailure);
}

// presetIndex is left alone: it still names the last factory preset, from which
// loadAdjacentFactoryPreset steps and to which the name falls back if this user preset is deleted.
void PresetManager::makeUserPresetCurrent (const juce::String& name)
{
    {
        const std::scoped_lock sl (identityLock);
        identity.isUserPreset = true;
        identity.userPresetName = name;
    }
    presetModified = false;
}

juce::String PresetManager::getFactoryPresetName (int index) const
{
    return factoryPresetName (factoryPresets, index);
}

juce::String PresetManager::getCurrentPresetName() const
{
    const auto id = getIdentity();
    if (id.isUserPreset && id.userPresetName.isNotEmpty())
        return id.userPresetName;
    return getFactoryPresetName (id.presetIndex);
}

juce::String PresetManager::getCurrentPresetKey() const
{
    const auto id = getIdentity();
    if (id.isUserPreset && id.userPresetName.isNotEmpty())
        return userPresetKey (id.userPresetName);
    // Outside the bank the key is empty, unlike the name, which has a fallback; setFavourite
    // refuses an empty key, so no favourite arises from a bad index.
    if (id.presetIndex >= 0 && id.presetIndex < (int) factoryPresets.size())
        return factoryPresetKey (factoryPresets[(size_t) id.presetIndex].name);
    return {};
}

void PresetManager::parameterChanged() noexcept
{
    if (! suppressModified.load())
        presetModified.store (true);
}

//==============================================================================
void PresetManager::loadFactoryPreset (int index, bool notify)
{
    // An empty bank must leave here: the clamp below would get an upper bound of -1, under its
    // lower bound of 0, which std::clamp does not allow.
    if (factoryPresets.empty())
        return;

    index = std::clamp (index, 0, (int) factoryPresets.size() - 1);
    const auto& preset = factoryPresets[(size_t) index];

    setIdentity ({ index, false, {} });
    {
        const ScopedFlag loading (suppressModified);

        // Every parameter in table order; those the presets do not hold (bypass) go to their default.
        for (const auto& p : parameterTable)
            parameters.setParameterPlain (p.id, preset.valueOf (p), notify);

        // The phases are reset after all slots are set. The knob locks are not touched, whereas
        // applyPresetXml replaces them.
        for (int slot = 0; slot < numKnobSlots; ++slot)
            lfos.setSlot (slot, preset.lfos[(size_t) slot]);
        lfos.resetPhases();
    }
    presetModified = false;
}

void PresetManager::loadAdjacentFactoryPreset (int step, bool notify)
{
    const int n = (int) factoryPresets.size();
    // In C++ the inner % can be negative, so n is added before the second one. With 10 presets,
    // index 0 and step -1 give -1, then 9; index 9 and step 1 give 10, then 0.
    if (n > 0)
        loadFactoryPreset (((getIdentity().presetIndex + step) % n + n) % n, notify);
}

bool PresetManager::applyPresetXml (const juce::String& xmlText, bool notify)
{
    const auto tree = readUntrustedXml (xmlText);
    // Both checks come before any write, so text that is no preset leaves parameters, slots and
    // locks as they were. The identity is not changed even on success; that is left to the caller.
    if (! tree.isValid() || ! tree.hasType (parameterStateType))
        return false;

    {
        const ScopedFlag loading (suppressModified);

        // A parameter the presets hold that the file does not name (it was written before the
        // parameter existed) takes its default, as it would in a factory preset.
        for (const auto& p : parameterTable)
            if (p.inPresets && ! tree.getChildWithProperty ("id", juce::String (p.id)).isValid())
                parameters.setParameterPlain (p.id, p.defaultValue, notify);

        // Entries go to the writer in file order, so for a repeated id the last one is written
        // last. A missing value attribute counts as 0, not as the parameter's default.
        for (const auto& child : tree)
        {
            if (! child.hasType ("PARAM"))
                continue;
            const auto id = child.getProperty ("id").toString();
            if (id.isNotEmpty())
                parameters.setParameterPlain (id, (float) static_cast<double> (child.getProperty ("value", 0.0)), notify);
        }

        readLfoTree (lfos, tree.getChildWithName ("KnobLfos"));
        locks = readLocksTree (tree.getChildWithName ("KnobLocks"));
    }
    presetModified = false;
    return true;
}

// Saving uses the same legal form, so a name spelled as it was for the save finds its file. The
// identity changes last, once the text was read and applied; the reason for a failed read is
// dropped, not put in lastFailure.
bool PresetManager::loadUserPreset (const juce::String& name, bool notify)
{
    const auto legalName = legalPresetName (name);
    const auto file = userPresetFile (legalName);
    if (file == juce::File())
        return false;

    juce::String text, reason;
    if (! readPresetText (file, text, reason) || ! applyPresetXml (text, notify))
        return false;

    makeUserPresetCurrent (legalName);
    return true;
}

juce::String PresetManager::buildPresetXml()
{
    auto tree = parameters.copyParameterState();
    replaceChild (tree, writeLfoTree (lfos));
    replaceChild (tree, writeLocksTree (locks));

    if (const auto xml = tree.createXml())
        return xml->toString();
    return {};
}

bool PresetManager::saveUserPreset (const juce::String& name, bool replaceExisting)
{
    // legalPresetName gives a name that is its own legal form, so the file is named by it.
    const auto safeName = legalPresetName (name);
    if (safeName.isEmpty())
    {
        lastFailure = "the name is empty";
        return false;
    }

    const auto text = buildPresetXml();
    const auto file = userPresetFile (safeName);
    if (file == juce::File() || text.isEmpty())
    {
        lastFailure = "the name cannot be used for a file";
        return false;
    }

    // juce::InterProcessLock counts entries on the same object, so this also works while
    // saveNewUserPreset holds the lock; each successful entry needs its own exit.
    if (! lockUserData())
        return false;
    // exists() follows a symbolic link, so a link whose target is gone has to be asked for
    // separately to count as taken.
    const bool taken = ! replaceExisting && (file.exists() || file.isSymbolicLink());
    if (taken)
        lastFailure = "a user preset " + safeName + " already exists";
    const bool written = ! taken && writeText (file, text);
    userDataLock.exit();
    if (! written)
        return false;

    makeUserPresetCurrent (safeName);
    return true;
}

juce::String PresetManager::suggestionBase() const
{
    const auto id = getIdentity();
    return (id.isUserPreset && id.userPresetName.isNotEmpty()) ? id.userPresetName : getFactoryPresetName (id.presetIndex);
}

juce::String PresetManager::suggestUserPresetName() const
{
    // Only a proposal: no lock is held, so another instance may take the name first.
    // saveNewUserPreset suggests and saves under one lock instead.
    juce::StringArray taken;
    for (const auto& preset : listUserPresets())
        taken.add (preset.name);
    return suggestPresetName (suggestionBase(), taken);
}

juce::String PresetManager::saveNewUserPreset (const juce::String& base)
{
    // Under the lock, so that another instance cannot take the suggested name before the write.
    if (! lockUserData())
        return {};

    juce::StringArray taken;
    for (const auto& preset : listUserPresets())
        taken.add (preset.name);
    const auto name = suggestPresetName (base, taken); // a legal name, the one saveUserPreset makes current

    const bool saved = saveUserPreset (name, false); // refused only when even "<base> Copy" is taken
    userDataLock.exit();
    return saved ? name : juce::String();
}

juce::String PresetManager::saveAsNewUserPreset (bool addToFavourites)
{
    const auto name = saveNewUserPreset (suggestionBase());
    if (name.isNotEmpty() && addToFavourites)
        setFavourite (userPresetKey (name), true);
    return name;
}

bool PresetManager::deleteUserPreset (const juce::String& name)
{
    const auto safeName = legalPresetName (name);
    const auto file = userPresetFile (safeName);
    if (safeName.isEmpty() || file == juce::File())
        return false;

    if (! lockUserData())
        return false;
    // deleteFile also returns true when there is no such file, so deleting an already missing
    // preset still clears its favourite and the identity.
    const bool deleted = file.deleteFile();
    userDataLock.exit();
    lastFailure = deleted ? juce::String() : juce::String ("could not delete the file");

    if (isFavourite (userPresetKey (safeName)))
        setFavourite (userPresetKey (safeName), false); // a failure stays in lastFailure; the preset is gone all the same

    if (deleted)
    {
        // Test and change happen under one lock, so a factory load from a host thread cannot slip
        // in between them. The parameters keep the deleted preset's values while the name falls
        // back to the factory preset at presetIndex, hence the modified flag.
        bool wasCurrent = false;
        {
            const std::scoped_lock sl (identityLock);
            wasCurrent = identity.isUserPreset && identity.userPresetName == safeName;
            if (wasCurrent)
            {
                identity.isUserPreset = false;
                identity.userPresetName.clear();
            }
        }
        if (wasCurrent)
            presetModified = true;
    }
    return deleted;
}

// The order lets a failure be undone: names, lock, existence checks and the favourites read come
// before the file moves, then the favourite follows, and the identity changes last.
bool PresetManager::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto from = legalPresetName (oldName);
    const auto to = legalPresetName (newName);
    const auto fromFile = userPresetFile (from);
    const auto toFile = userPresetFile (to);
    if (from.isEmpty() || to.isEmpty() || fromFile == juce::File() || toFile == juce::File())
    {
        lastFailure = "the name is empty";
        return false;
    }
    // Compares legal forms, so "Pad " and "Pad" count as the same name.
    if (from == to)
    {
        lastFailure = "the preset already has that name";
        return false;
    }
    if (! lockUserData())
        return false;

    // For use only after lockUserData has succeeded, as it gives back that one entry; the returns
    // above do not hold the lock.
    const auto fail = [this] (const juce::String& why) {
        lastFailure = why;
        userDataLock.exit();
        return false;
    };

    if (! fromFile.existsAsFile())
        return fail ("there is no user preset " + from);
    if (toFile.exists() || toFile.isSymbolicLink())
        return fail ("a user preset " + to + " already exists");

    // The favourite follows the preset, so favorites.txt must be readable before anything moves.
    const auto fromKey = userPresetKey (from), toKey = userPresetKey (to);
    std::set<juce::String> keys;
    if (! readFavouritesFile (keys))
        return fail (lastFailure);

    juce::String why;
    if (! renameWithoutReplacing (fromFile, toFile, why))
        return fail ("could not rename the preset: " + why);

    if (keys.count (fromKey) > 0)
    {
        const bool moved = updateFavouritesFile ([&] (std::set<juce::String>& k) {
            k.erase (fromKey);
            k.insert (toKey);
        });
        if (! moved)
        {
            // The favourite could not follow: the preset goes back to its name.
            why = lastFailure;
            // The move back reports into a separate string, so lastFailure names the favourites
            // write that caused it.
            juce::String ignored;
            renameWithoutReplacing (toFile, fromFile, ignored);
            return fail (why);
        }
    }
    userDataLock.exit();

    {
        const std::scoped_lock sl (identityLock);
        if (identity.isUserPreset && identity.userPresetName == from)
            identity.userPresetName = to;
    }
    lastFailure.clear();
    return true;
}

std::vector<UserPresetInfo> PresetManager::listUserPresets() const
{
    // Hidden files are skipped: a writer's temporary files and anything else not saved as a preset.
    auto files = getUserPresetFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                                       juce::String ("*") + userPresetExtension);
    // The directory gives no fixed order, so the paths are sorted. compare() is case-sensitive:
    // "Zed" comes before "alpha".
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });

    std::vector<UserPresetInfo> presets;
    presets.reserve ((size_t) files.size());
    for (const auto& file : files)
        presets.push_back ({ file.getFileNameWithoutExtension(), file });
    return presets;
}

//==============================================================================
namespace
{
    // A key must survive as one line of UTF-8: a line break would split it in two, and surrogates
    // or values over 0x10ffff have no valid encoding. An empty key passes, so callers test for
    // that themselves.
    bool hasOnlyKeyCharacters (const juce::String& key)
    {
        for (auto p = key.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
                return false;
        return true;
    }
} // namespace

namespace
{
    // The keys of the favourites file; false (and why) when it exists but cannot be read.
    bool readFavouritesFrom (const juce::File& file, std::set<juce::String>& keys, juce::String& failure)
    {
        keys.clear();
        juce::MemoryBlock bytes;
        if (! file.exists() && ! file.isSymbolicLink())
            return true;
        if (! readRegularFile (file, maxUserFileBytes, bytes, failure))
        {
            failure = "favorites.txt: " + failure;
            return false;
        }

        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        const size_t size = bytes.getSize();
        // For "user:Pad\r\n" the line stops at \n and trim() takes off the \r, leaving "user:Pad".
        // A last line without \n stops at size; lineStart then passes size and ends the loop.
        // Duplicate lines merge in the set.
        for (size_t lineStart = 0; lineStart < size;)
        {
            size_t lineStop = lineStart;
            while (lineStop < size && data[lineStop] != '\n')
                ++lineStop;

            const auto valid = validUtf8Prefix (data + lineStart, lineStop - lineStart); // a bad byte ends its line
            const auto key = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + lineStart), (int) valid).trim();
            if (key.isNotEmpty() && hasOnlyKeyCharacters (key))
                keys.insert (key);
            lineStart = lineStop + 1;
        }
        return true;
    }
} // namespace

bool PresetManager::readFavouritesFile (std::set<juce::String>& keys)
{
    return readFavouritesFrom (getAppDataFolder().getChildFile (favouritesFileName), keys, lastFailure);
}

std::set<juce::String> PresetManager::readFavouriteKeys()
{
    std::set<juce::String> keys;
    juce::String failure;
    if (! readFavouritesFrom (getAppDataFolder().getChildFile (favouritesFileName), keys, failure))
        keys.clear();
    return keys;
}

juce::String PresetManager::factoryPresetKey (const juce::String& name)
{
    return factoryKeyPrefix + name;
}

juce::String PresetManager::userPresetKey (const juce::String& name)
{
    return userKeyPrefix + name;
}

// The caller holds userDataLock. The file is rebuilt whole, in the set's sorted order. The 2 is
// lineEnd's length in bytes and must change with it.
bool PresetManager::writeFavouritesFile (const std::set<juce::String>& keys)
{
    juce::MemoryOutputStream text;
    for (const auto& key : keys)
    {
        text.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
        text.write (lineEnd, 2);
    }
    return writeFileAtomically (getAppDataFolder().getChildFile (favouritesFileName), text.getData(), text.getDataSize(),
                                lastFailure);
}

// Waits up to 5000 ms. Each true needs a matching exit() on every path, or other instances stay
// shut out.
bool PresetManager::lockUserData()
{
    if (userDataLock.enter (5000))
        return true;
    lastFailure = "another program holds the preset folder";
    return false;
}

void PresetManager::loadFavourites()
{
    // Reads straight into the live set, which is cleared before the file is opened, so a failure
    // leaves it empty; reloadFavourites goes through a local set instead.
    readFavouritesFile (favourites);
}

bool PresetManager::reloadFavourites()
{
    // No lock: every write replaces the file by a rename, so a read sees one whole version.
    std::set<juce::String> keys;
    if (! readFavouritesFile (keys))
        return false;
    favourites = std::move (keys);
    return true;
}

bool PresetManager::saveFavourites()
{
    if (! lockUserData())
        return false;
    const bool ok = writeFavouritesFile (favourites);
    userDataLock.exit();
    return ok;
}

// Works on a fresh copy from the file, so other instances' keys are kept: if the file holds A and
// B, memory only A, and C is added, both end with A, B and C.
bool PresetManager::updateFavouritesFile (const std::function<void (std::set<juce::String>&)>& change)
{
    std::set<juce::String> keys;
    if (! readFavouritesFile (keys))
        return false;

    change (keys);
    if (writeFavouritesFile (keys))
    {
        favourites = std::move (keys);
        return true;
    }
    // keys already has the change that did not reach the file, so the file is read again. The
    // write's reason is copied first, because this read reports into lastFailure too.
    if (juce::String why = lastFailure; readFavouritesFile (keys)) // what the file still holds
    {
        favourites = std::move (keys);
        lastFailure = why;
    }
    return false;
}

// The file reader trims each line and skips keys with control characters, so a key must pass the
// same tests here or it would be missing after the next read.
bool PresetManager::setFavourite (const juce::String& key, bool on)
{
    // Keys are stored exactly as given, so one with surrounding space is refused, not trimmed:
    // trimming would make a toggle of the same key add it twice and never remove it.
    if (key.isEmpty() || key != key.trim() || ! hasOnlyKeyCharacters (key) || ! isValidUtf8 (key.toRawUTF8()))
    {
        lastFailure = "not a usable favourite key";
        return false;
    }
    if (! lockUserData())
        return false;

    const bool ok = updateFavouritesFile ([&] (std::set<juce::String>& keys) {
        if (on)
            keys.insert (key);
        else
            keys.erase (key);
    });
    userDataLock.exit();
    return ok;
}

bool PresetManager::toggleFavourite (const juce::String& key)
{
    if (key.isEmpty())
        return false;
    // The wish comes from the set in memory, but the change is made on the file's set. If another
    // instance has already added the key, the insert does nothing and the result is still true.
    const bool wanted = ! isFavourite (key);
    setFavourite (key, wanted);
    return isFavourite (key);
}

juce::File PresetManager::getAppDataFolder()
{
    // Not created here: reading leaves the disk alone, and the file writer makes the folders it needs.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tobrel")
        .getChildFile ("Tavi");
}

juce::File PresetManager::getUserPresetFolder()
{
    return getAppDataFolder().getChildFile ("UserPresets");
}

} // namespace Tavi
