/*
 * Loads preset and host state files into the processor, which serves as the judge of whether they
 * are usable. The first bytes decide between a binary state and preset text, and the matching
 * reader of the plug-in does the rest.
 */
#include "tools/presets/PresetSource.h"

#include "presets/UntrustedXml.h"
#include "tools/common/PendingOutputFile.h"
#include "tools/common/RegularFiles.h"

namespace Tavi::Tools
{

namespace
{
    // The framework's binary state wrapper starts with this number, stored little-endian.
    constexpr juce::uint32 hostStateMagic = 0x21324356;

    // The size is tested first, so that a file shorter than the wrapper's 8-byte header is never
    // read past its end. Little-endian, the number stands in the file as the bytes 56 43 32 21.
    bool isHostState (const juce::MemoryBlock& bytes)
    {
        return bytes.getSize() >= 8 && juce::ByteOrder::littleEndianInt (bytes.getData()) == hostStateMagic;
    }
} // namespace

// Applying the preset is the test. On success the processor therefore holds it, and importing
// relies on this.
juce::Result readLoadablePreset (TaviAudioProcessor& processor, const juce::File& file, juce::String& text)
{
    if (auto r = readPresetText (file, text); r.failed())
        return r;
    if (! processor.presets.applyPresetXml (text, false))
        return juce::Result::fail ("cannot use " + quoted (file) + ": not a Tavi preset");
    return juce::Result::ok();
}

juce::Result applySourceFile (TaviAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (auto r = readRegularFile (file, (size_t) maxHostStateBytes, bytes); r.failed())
        return r;

    if (isHostState (bytes))
    {
        if (! processor.restoreStateInformation (bytes.getData(), (int) bytes.getSize()))
            return juce::Result::fail ("cannot use " + quoted (file) + ": not a Tavi host state the plug-in would restore");
        return juce::Result::ok();
    }

    // Read again as text instead of converting the bytes, so that the limits and decoding of the
    // preset reader apply.
    juce::String text;
    if (auto r = readPresetText (file, text); r.failed())
        return r;
    if (! processor.presets.applyPresetXml (text, false))
        return juce::Result::fail ("cannot use " + quoted (file) + ": neither a Tavi host state nor a Tavi preset");
    return juce::Result::ok();
}

} // namespace Tavi::Tools
