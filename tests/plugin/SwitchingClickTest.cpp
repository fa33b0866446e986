#include "HostRenderRig.h"
#include "support/ClickMeter.h"

#include <gtest/gtest.h>

namespace Tavi::Testing
{
namespace
{

constexpr double settleSeconds = 1.0, afterSeconds = 0.6, meterHalfWidth = 0.2;

// One change in the middle of a steady 200 Hz sine at 0.5, through the default preset
// (knob LFOs off). `setup` runs before prepare, `change` at the first block from one second
// on, as a host or a MIDI mapping makes it. `before` is the level the build before these
// changes gave (the largest 10 ms RMS above 5 kHz within 200 ms of the change).
struct Change
{
    const char* what;
    std::function<void (HostRenderRig&)> setup, change;
    bool playing;
    double before;
};

double clickLevel (const Change& c)
{
    HostRenderRig rig;
    rig.playing = c.playing;
    if (c.setup)
        c.setup (rig);
    rig.prepare();
    rig.render (settleSeconds);
    const double changeAt = (double) rig.sample / rig.sampleRate;
    if (c.change)
        c.change (rig);
    rig.render (afterSeconds);
    return ClickMeter::level (rig.left, rig.right, rig.sampleRate, changeAt - meterHalfWidth, changeAt + meterHalfWidth);
}

// A host automating a parameter block by block from one value to another over `seconds`.
std::function<void (HostRenderRig&)> sweep (const char* id, float from, float to, double seconds)
{
    return [=] (HostRenderRig& rig) {
        const auto start = rig.sample;
        rig.beforeBlock = [=, &rig] (int64_t sample) {
            const double t = std::clamp ((double) (sample - start) / (seconds * rig.sampleRate), 0.0, 1.0);
            rig.set (id, from + (to - from) * (float) t);
        };
    };
}

// A setting changed half a second in, before the measured change.
std::function<void (HostRenderRig&)> earlier (const char* id, float value)
{
    return [=] (HostRenderRig& rig) {
        rig.beforeBlock = [=, &rig] (int64_t sample) {
            if (sample == 24064)
                rig.set (id, value);
        };
    };
}

std::function<void (HostRenderRig&)> set (const char* id, float value)
{
    return [=] (HostRenderRig& rig) {
        rig.beforeBlock = {};
        rig.set (id, value);
    };
}

const Change radiusChange { "radius 0.78 -> 0.3 (a smoothed control)", {}, set ("radius", 0.3f), false, 3.85e-6 };

const Change changes[] {
    { "mode ORBIT -> STEP", {}, set ("mode", 4.0f), false, 3.1e-3 },
    { "mode ORBIT -> DRIFT", {}, set ("mode", 3.0f), false, 8.8e-3 },
    { "mode ORBIT -> MANUAL", {}, set ("mode", 5.0f), false, 7.81e-3 },
    { "direction toggled while the host plays", {}, set ("reverseDir", 1.0f), true, 1.16e-2 },
    { "sync rate 2 Bars -> 1/4 while the host plays", {}, set ("syncRate", 3.0f), true, 7.62e-3 },
    { "sync switched on while the host plays", [] (auto& r) { r.set ("sync", 0.0f); r.set ("freeHz", 0.7f); },
      set ("sync", 1.0f), true, 1.11e-2 },
    { "host loop jump", {}, [] (auto& r) { r.ppq = 0.37; }, true, 5.71e-3 },
    { "Dual Mirror on -> off", set ("dualMode", 1.0f), set ("dualMode", 0.0f), false, 6.42e-3 },
    { "Dual Mirror off -> on", {}, set ("dualMode", 1.0f), false, 8.34e-3 },
    { "Mono Bass 110 -> 20 Hz (crossover off)", {}, set ("monoBassHz", 20.0f), false, 1.18e-2 },
    { "Mono Bass 110 -> 20 -> 110 Hz (crossover back on)", earlier ("monoBassHz", 20.0f), set ("monoBassHz", 110.0f), false, 1.49e-2 },
    { "Mono Bass 20 -> 110 Hz (crossover on for the first time)", set ("monoBassHz", 20.0f), set ("monoBassHz", 110.0f), false, 1.8e-5 },
    { "Mono Bass cut-off jump 60 -> 250 Hz", set ("monoBassHz", 60.0f), set ("monoBassHz", 250.0f), false, 5.54e-4 },
    { "Mono Bass cut-off automated 60 -> 250 Hz in 0.2 s", set ("monoBassHz", 60.0f), sweep ("monoBassHz", 60.0f, 250.0f, 0.2), false, 4.51e-5 },
    { "Distance Air 0.3 -> 0", {}, set ("air", 0.0f), false, 8.53e-4 },
    { "Distance Air 0.3 -> 0 -> 0.3", earlier ("air", 0.0f), set ("air", 0.3f), false, 6.99e-4 },
    { "host tempo 400 BPM while playing (no change: a steady buzz before)", [] (auto& r) { r.bpm = 400.0; }, {}, true, 2.83e-4 },
};

TEST (SwitchingClicks, EveryChangeIsAsQuietAsASmoothedControl)
{
    const double reference = clickLevel (radiusChange);
    EXPECT_NEAR (reference, radiusChange.before, 0.5 * radiusChange.before) << "the smoothed control itself is as it was";
    for (const auto& c : changes)
    {
        const double level = clickLevel (c);
        EXPECT_LE (level, 10.0 * reference) << c.what << ": " << level;
        EXPECT_LE (level, c.before / 20.0) << c.what << ": " << level;
    }
}

TEST (SwitchingClicks, ASpeedLfoMovingTheSyncRateGlidesInsteadOfJumping)
{
    // "1/16 Micro-Orbit": a knob LFO on Speed moves the sync rate while the host plays; each
    // new rate re-locks the phase. Before, 53 output steps above 0.1 in 30 s of a 220 Hz sine.
    HostRenderRig rig (48000.0, 512, true);
    rig.processor.presets.loadFactoryPreset (29, false);
    rig.playing = true;
    rig.input = [] (double t, int) { return (float) (0.5 * std::sin (2.0 * M_PI * 220.0 * t)); };
    rig.prepare();
    rig.render (30.0);

    int steps = 0;
    for (const auto* channel : { &rig.left, &rig.right })
        for (size_t i = 1; i < channel->size(); ++i)
            steps += std::abs ((*channel)[i] - (*channel)[i - 1]) > 0.1f ? 1 : 0;
    EXPECT_EQ (steps, 0);
}

TEST (SwitchingClicks, TheMirrorLinesHoldNoOldAudio)
{
    // Loud noise in dual mode, dual off, a second of silence, dual on: nothing comes back.
    HostRenderRig rig;
    juce::Random random (12);
    rig.input = [&random] (double t, int) { return t < 1.0 ? 0.9f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f; };
    rig.set ("dualMode", 1.0f);
    rig.prepare();
    rig.render (1.0);
    rig.set ("dualMode", 0.0f);
    rig.render (2.0);
    const auto from = rig.left.size();
    rig.set ("dualMode", 1.0f);
    rig.render (0.5);

    float peak = 0.0f;
    for (size_t i = from; i < rig.left.size(); ++i)
        peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
    EXPECT_LT (peak, 1.0e-5f) << "-100 dBFS";
}

} // namespace
} // namespace Tavi::Testing
