/*
 * Supplies the audio to be processed, either from a file reader or from a signal generator, behind
 * one read() call. The two factory functions fix the source, rate, length and channel count, and
 * read() picks its path from what they set.
 */
#include "tools/render/RenderInput.h"
#include "tools/common/AudioFiles.h"

#include <cmath>

namespace Tavi::Tools
{

std::unique_ptr<RenderInput> RenderInput::openFile (const juce::File& file, bool mono, juce::Result& result)
{
    auto audio = openAudioInput (file, result);
    if (audio.reader == nullptr)
        return nullptr;

    std::unique_ptr<RenderInput> input (new RenderInput());
    // Only a stereo file needs mixing; a one-channel file with mono set is read directly.
    input->mixDown = mono && audio.reader->numChannels == 2;
    input->numChannels = mono ? 1 : (int) audio.reader->numChannels;
    input->sampleRate = audio.reader->sampleRate;
    input->length = audio.heldFrames;
    input->claimedLength = audio.claimedFrames;
    // Moved last, because the lines above still read the reader's fields.
    input->reader = std::move (audio.reader);
    return input;
}

std::unique_ptr<RenderInput> RenderInput::generate (const SignalSpec& spec, double seconds, double rate,
                                                    double bpm, bool mono)
{
    std::unique_ptr<RenderInput> input (new RenderInput());
    input->numChannels = mono ? 1 : 2;
    input->sampleRate = rate;
    input->length = (juce::int64) std::llround (seconds * rate);
    input->claimedLength = input->length;
    input->generator.emplace (spec, rate, bpm);
    return input;
}

bool RenderInput::read (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
{
    if (generator.has_value())
    {
        generator->render (dest, numChannels, start, numSamples);
        return true;
    }

    if (! mixDown)
        return reader->read (dest.getArrayOfWritePointers(), numChannels, start, numSamples);

    // The last argument lets the buffer keep its memory when the size allows, so later blocks need
    // no new allocation.
    scratch.setSize (2, numSamples, false, false, true);
    if (! reader->read (scratch.getArrayOfWritePointers(), 2, start, numSamples))
        return false;
    dest.copyFrom (0, 0, scratch, 0, 0, numSamples);
    dest.addFrom (0, 0, scratch, 1, 0, numSamples);
    // Halving the sum gives the average and keeps two full-scale channels within full scale: 0.6
    // and 0.4 become 0.5.
    dest.applyGain (0, 0, numSamples, 0.5f);
    return true;
}

} // namespace Tavi::Tools
