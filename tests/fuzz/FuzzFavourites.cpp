// A favourites file with arbitrary bytes, then loadFavourites, toggleFavourite and
// saveFavourites. The loaded keys are trimmed, non-empty single lines; what is saved loads
// back as the same set; toggling a key twice leaves the file as it was.

#include "FuzzSupport.h"

using namespace Tavi;

namespace
{
    juce::File favouritesFile() { return TaviAudioProcessor::getAppDataFolder().getChildFile ("favorites.txt"); }

    TaviAudioProcessor& processor()
    {
        static TaviAudioProcessor p;
        return p;
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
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
    const auto saved = favouritesFile().loadFileAsData();
    p.loadFavourites();
    Fuzzing::check (p.favourites == loaded, "saved favourites load back as the same set");

    // A key that is there (the first) and one that may not be (the bytes' own first line).
    const auto firstLine = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min<std::size_t> (size, 64))
                               .upToFirstOccurrenceOf ("\n", false, false);
    for (const auto& key : { loaded.empty() ? juce::String ("factory:Celestial 360 Orbit") : *loaded.begin(), firstLine })
    {
        const bool wasFavourite = p.favourites.count (key) > 0;
        const bool nowFavourite = p.toggleFavourite (key);
        Fuzzing::check (key.isEmpty() ? ! nowFavourite : nowFavourite != wasFavourite, "toggle result", key);
        p.toggleFavourite (key);
        Fuzzing::check (p.favourites == loaded, "toggling twice restores the set", key);
        if (key.isNotEmpty())
            Fuzzing::check (favouritesFile().loadFileAsData() == saved, "toggling twice restores the file", key);
    }
    return 0;
}
