// A favourites file with arbitrary bytes, then loadFavourites, toggleFavourite and
// saveFavourites. The loaded keys are trimmed, non-empty single lines; what is saved loads
// back as the same set; toggling a key twice leaves the file as it was.

#include "FuzzSupport.h"

using namespace Tavi;

namespace
{
    juce::File favouritesFile() { return TaviAudioProcessor::getAppDataFolder().getChildFile ("favorites.txt"); }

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

    // What saving and reading back gives: the file is written in set order, and reading takes a
    // U+FEFF at the very start of the file for a byte-order mark, so the first key loses one.
    std::set<juce::String> afterRoundTrip (std::set<juce::String> keys)
    {
        if (! keys.empty() && keys.begin()->startsWithChar (0xfeff))
        {
            const auto rest = keys.begin()->substring (1).trim();
            keys.erase (keys.begin());
            if (rest.isNotEmpty())
                keys.insert (rest);
        }
        return keys;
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
    Fuzzing::check (favouritesFile().replaceWithData (data, size), "favourites file written");

    p.loadFavourites();
    for (const auto& key : p.favourites)
    {
        Fuzzing::check (key.isNotEmpty() && key == key.trim(), "trimmed key", key);
        Fuzzing::check (! key.containsAnyOf ("\r\n"), "single-line key", key);
    }

    const auto loaded = p.favourites;
    p.saveFavourites();
    p.loadFavourites();
    const auto reloaded = p.favourites;
    if (reloaded != afterRoundTrip (loaded))
        Fuzzing::fail ("saved favourites load back as the same set", hexOf (loaded) + " / " + hexOf (reloaded));
    p.saveFavourites();
    const auto saved = favouritesBytes();

    // A key that is there (the first) and one that may not be (the bytes' own first line).
    const auto firstLine = juce::String::createStringFromData (data, (int) std::min<std::size_t> (size, 64))
                               .upToFirstOccurrenceOf ("\n", false, false);
    for (const auto& key : { reloaded.empty() ? juce::String ("factory:Celestial 360 Orbit") : *reloaded.begin(), firstLine })
    {
        const bool wasFavourite = p.favourites.count (key) > 0;
        const bool nowFavourite = p.toggleFavourite (key);
        Fuzzing::check (key.isEmpty() ? ! nowFavourite : nowFavourite != wasFavourite, "toggle result", key);
        p.toggleFavourite (key);
        Fuzzing::check (p.favourites == reloaded, "toggling twice restores the set", key);
        if (key.isNotEmpty())
            Fuzzing::check (favouritesBytes() == saved, "toggling twice restores the file", key);
    }
    return 0;
}
