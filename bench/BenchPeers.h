#pragma once

#include <juce_core/juce_core.h>

namespace Tavi::Bench
{

// Debian's plug-ins that do a part of Tavi's work, timed side by side with --peers: each as a
// PATH#NAME the plug-in loader takes.
struct Peer
{
    const char* package;
    const char* plugin; // bundle#URI
};

inline constexpr Peer debianPeers[] {
    { "calf-plugins", "/usr/lib/lv2/calf.lv2#http://calf.sourceforge.net/plugins/RotarySpeaker" },
    { "zam-plugins", "/usr/lib/lv2/ZamHeadX2.lv2" },
};

// The peers whose bundle is installed.
inline juce::StringArray installedPeers()
{
    juce::StringArray found;
    for (const auto& p : debianPeers)
        if (juce::File (juce::String (p.plugin).upToFirstOccurrenceOf ("#", false, false)).isDirectory())
            found.add (p.plugin);
    return found;
}

} // namespace Tavi::Bench
