// A favourites file with arbitrary bytes, then loadFavourites, toggleFavourite and
// saveFavourites. The loaded keys are trimmed, non-empty single lines; what is saved loads
// back as the same set; toggling a key twice leaves the file as it was.

#include "FuzzSupport.h"
#include "presets/Utf8Validation.h"

using namespace Tavi;

namespace
{
    juce::File favouritesFile() { return PresetManager::getAppDataFolder().getChildFile ("favorites.txt"); }

    juce::String favouritesBytes()
    {
        // As raw bytes in a String: MemoryBlock's comparison of two empty blocks passes null to memcmp.
        juce::MemoryBlock bytes;
        favouritesFile().loadFileAsData (bytes);
        return juce::String::toHexString (bytes.getData(), (int) bytes.getSize(), 0);
    }

    juce::String hexOf (const std::set<juce::String>& keys)
    {
        juce::StringArray lines;
        for (const auto& key : keys)
            lines.add (juce::String::toHexString (key.toRawUTF8(), (int) key.getNumBytesAsUTF8()));
        return lines.joinIntoString (",");
    }

    TaviAudioProcessor& processor()
    {
        static TaviAudioProcessor p;
        return p;
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 1100000);
    Fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    favouritesFile().getParentDirectory().createDirectory();
    Fuzzing::check (favouritesFile().replaceWithData (data, size), "favourites file written");

    p.presets.loadFavourites();
    for (const auto& key : p.presets.getFavourites())
    {
        Fuzzing::check (key.isNotEmpty() && key == key.trim(), "trimmed key", key);
        Fuzzing::check (! key.containsAnyOf ("\r\n"), "single-line key", key);
    }

    const auto loaded = p.presets.getFavourites();
    p.presets.saveFavourites();
    p.presets.loadFavourites();
    const auto reloaded = p.presets.getFavourites();
    if (reloaded != loaded) // the reader keeps every byte of a key, a leading U+FEFF too
        Fuzzing::fail ("saved favourites load back as the same set", hexOf (loaded) + " / " + hexOf (reloaded));
    p.presets.saveFavourites();
    const auto saved = favouritesBytes();

    // A key that is there (the first) and one that may not be (the bytes' own first line).
    const auto firstLine = juce::String::createStringFromData (data, (int) std::min<std::size_t> (size, 64))
                               .upToFirstOccurrenceOf ("\n", false, false);
    for (const auto& key : { reloaded.empty() ? juce::String ("factory:Celestial 360 Orbit") : *reloaded.begin(), firstLine })
    {
        const bool wasFavourite = p.presets.getFavourites().count (key) > 0;
        const bool nowFavourite = p.presets.toggleFavourite (key);
        // A key is stored as given only when it has no surrounding space, no control character and
        // no lone surrogate (a String decoded from UTF-16 can hold one; UTF-8 cannot).
        // Its bytes must be well-formed UTF-8 too (the framework keeps an overlong form as it is).
        bool usable = key.isNotEmpty() && key == key.trim() && isValidUtf8 (key.toRawUTF8());
        for (auto c = key.getCharPointer(); usable && ! c.isEmpty();)
            if (const auto ch = c.getAndAdvance(); ch < 0x20 || ch == 0x7f || (ch >= 0xd800 && ch <= 0xdfff))
                usable = false;
        Fuzzing::check (usable ? nowFavourite != wasFavourite : ! nowFavourite, "toggle result", key);
        p.presets.toggleFavourite (key);
        Fuzzing::check (p.presets.getFavourites() == reloaded, "toggling twice restores the set", key);
        if (key.isNotEmpty())
            Fuzzing::check (favouritesBytes() == saved, "toggling twice restores the file", key);
    }
    return 0;
}
