// Arbitrary bytes as a component state handed to the built Tavi.vst3's IComponent::setState,
// the way a host reads a project: through a stream that does or does not tell its size (the
// wrapper has a read path for each) and hands the bytes over in chunks of any size. Whatever
// the bytes, the plug-in renders finite audio and saves a state of its own, which restores
// another instance to the very same state.
//
// Layout: byte 0: bit 0 a sizeable stream; bits 1..7 the chunk size in 64-byte steps (0: the
// whole state in one read). The rest is the state.

#include "FuzzVst3Host.h"
#include "formats/Vst3StateStream.h"

using namespace Tavi;

namespace
{
    constexpr int blockSize = 128;
    // Made once and never destroyed: JUCE's statics are gone by the time exit handlers run.
    juce::AudioPluginInstance* instance = nullptr;
    juce::AudioPluginInstance* copy = nullptr;
    TaviAudioProcessor* reference = nullptr;

    void setState (juce::AudioPluginInstance& target, const void* data, size_t size, bool sizeable, int chunk)
    {
        Testing::Vst3StateStream stream (data, size, sizeable, chunk);
        Fuzzing::componentOf (target).setState (&stream);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    Fuzzing::setDefaultMaxLength (argc, argv, 4600000);
    Fuzzing::initialise();
    instance = Fuzzing::loadTaviVst3 (48000.0, blockSize).release();
    copy = Fuzzing::loadTaviVst3 (48000.0, blockSize).release();
    reference = new TaviAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (std::size_t) std::numeric_limits<int>::max())
        return 0;
    const bool sizeable = (data[0] & 1) != 0;
    const int chunk = (data[0] >> 1) == 0 ? std::numeric_limits<int>::max() : (data[0] >> 1) * 64;
    setState (*instance, data + 1, size - 1, sizeable, chunk);

    Fuzzing::checkVst3Render (*instance, blockSize);
    const auto saved = Fuzzing::componentState (*instance);
    const auto own = Fuzzing::pluginPartOf (saved);
    Fuzzing::checkSavedDocument (*reference, own.getData(), own.getSize());

    setState (*copy, saved.getData(), saved.getSize(), true, std::numeric_limits<int>::max());
    if (! (Fuzzing::componentState (*copy) == saved))
        Fuzzing::fail ("a saved state restores to the same state");
    return 0;
}
