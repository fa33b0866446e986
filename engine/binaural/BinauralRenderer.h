#pragma once

#include "engine/binaural/PreparedHrtf.h"

#include <vector>

namespace Tavi
{

// The binaural head model for one source: both ears' responses for the source's direction,
// interpolated across the neighbouring measured azimuths (PreparedHrtf::blendAt), applied by direct convolution
// (no latency, any block size). The responses are updated every `updateInterval` samples
// (a quarter of a millisecond) and each update is cross-faded linearly over the next
// interval, so a moving source glides without clicks: the responses follow the source on a
// path of short straight pieces, whose corners are too close together to be heard. `depth` scales the departure from a flat pair
// (PreparedHrtf::getFlatGain); near the centre of the field the cues fade out, so a
// source crossing it does not jump from front to back.
//
// Both ears convolve the one input of the source, so they share its history. The interaural
// delay is not applied here: process() gives it per ear beside the ear signals, and the
// caller writes those into delay lines and reads each at its delay.
class BinauralRenderer
{
public:
    static constexpr float centreRadius = 0.2f;          // cues fade in from the centre to here
    static constexpr double updateSeconds = 0.00025;

    // An update keeps the responses in use (and costs one convolution per ear, not two)
    // while the source has moved less than this since they were made: a fiftieth of the grid
    // of most measured sets, far below what a listener tells apart, and less than a 2 Hz
    // orbit moves in one update (which fades at every update). The interaural delay follows
    // at every update all the same.
    static constexpr float keptDegrees = 0.1f, keptAmount = 0.002f;

    // The direction cue of a position: the measured directions blended for it and how much
    // of the measured responses (rather than the flat pair) is heard.
    struct Cue
    {
        PreparedHrtf::Blend blend {};
        float amount = 0.0f;
        float azimuth = 0.0f;

        // Near enough that the responses made for one serve the other.
        bool isCloseTo (const Cue& other) const noexcept;
    };

    static Cue cueAt (const PreparedHrtf& set, float x, float y, float depth) noexcept;

    // The extra delay of each ear in samples at the set's rate (the later ear's is the
    // interaural delay scaled like the responses, the other's is 0).
    struct EarDelays
    {
        float left, right;
    };

    static EarDelays interauralDelays (const PreparedHrtf& set, float x, float y, float depth) noexcept;
    static float interauralDelayOf (const PreparedHrtf& set, const Cue& cue) noexcept; // > 0: the left ear later

    // Sizes the histories and responses for sets prepared at this rate; allocates. Resets.
    void prepare (double sampleRate);

    // Clears the input history; the next update takes its responses without a fade.
    void reset() noexcept;

    // Renders numSamples of one source: `input` is its signal, x, y and depth its position
    // and depth per sample (read at each update). `set` must be prepared at this renderer's
    // rate; switching to another set cross-fades like a move. The ears' interaural delays
    // (EarDelays, in samples) go to delayLeft and delayRight on the schedule of the responses:
    // worked out at each update from the same cue and ramped linearly to it over the
    // interval after (so they trail the source by one interval, as the responses do).
    void process (const PreparedHrtf& set, const float* input, const float* x, const float* y, const float* depth,
                  float* outLeft, float* outRight, float* delayLeft, float* delayRight, int numSamples) noexcept;

    int getUpdateInterval() const noexcept { return updateInterval; }

private:
    void update (const PreparedHrtf& set, float x, float y, float depth) noexcept;
    void writeResponse (const PreparedHrtf& set, const Cue& cue, int ear) noexcept;

    template <bool fading>
    void renderRun (const float* input, float* outLeft, float* outRight, int numSamples) noexcept;
    template <bool fading>
    void renderRunAvx2 (const float* input, float* outLeft, float* outRight, int numSamples) noexcept;
    template <bool fading, typename Dot>
    void runWith (const float* input, float* outLeft, float* outRight, int numSamples) noexcept;

    double sampleRate = 0.0;
    int capacity = 0, updateInterval = 1;
    bool useAvx2 = false; // eight-lane dot products, when the processor has them

    // The input history, stored twice in a row so any stretch of it is contiguous, and
    // longer than any response.
    std::vector<float> history;
    int historySize = 0, historyMask = 0, writeIndex = 0;

    // Reversed responses, right-aligned in `capacity` taps with zeros before: the current
    // and the previous pair (faded out after an update).
    std::vector<float> responseStore;
    float* current[2] {};
    float* previous[2] {};
    int currentLength = 0, previousLength = 0;

    // The interaural delay (> 0: left ear later) at the last update and its step per sample
    // towards that update's target; a sample k into the interval has delayFrom + k delayStep.
    float delayFrom = 0.0f, delayStep = 0.0f;

    Cue cue;
    unsigned long long cueSet = 0; // serial of the set the current responses come from
    bool hasResponse = false, fading = false;
    int untilUpdate = 0, fadeDone = 0;
    float fadeStep = 1.0f;
};

} // namespace Tavi
