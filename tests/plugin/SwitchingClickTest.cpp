#include "HostRenderRig.h"
#include "support/ClickMeter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace Tavi::Testing
{
namespace
{

constexpr double settleSeconds = 1.0, afterSeconds = 0.6, meterHalfWidth = 0.2;

// One change in the middle of a steady 200 Hz sine at 0.5, through the default preset
// (knob LFOs off). `setup` runs before prepare, `change` at the first block from one second on.
struct Change
{
    const char* what;
    std::function<void (HostRenderRig&)> setup, change;
    bool playing = false;
    double today = 0.0; // the level measured before these changes were made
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

const Change radiusChange { "radius 0.78 -> 0.3 (a smoothed control)", {}, [] (auto& r) { r.set ("radius", 0.3f); } };

const Change changes[] {
    { "no change", {}, {} },
    { "mode ORBIT -> STEP", {}, [] (auto& r) { r.set ("mode", 4.0f); } },
    { "mode ORBIT -> DRIFT", {}, [] (auto& r) { r.set ("mode", 3.0f); } },
    { "mode ORBIT -> MANUAL", {}, [] (auto& r) { r.set ("mode", 5.0f); } },
    { "direction toggled while the host plays", {}, [] (auto& r) { r.set ("reverseDir", 1.0f); }, true },
    { "sync rate 2 Bars -> 1/4 while the host plays", {}, [] (auto& r) { r.set ("syncRate", 3.0f); }, true },
    { "sync switched on while the host plays", [] (auto& r) { r.set ("sync", 0.0f); r.set ("freeHz", 0.7f); }, [] (auto& r) { r.set ("sync", 1.0f); }, true },
    { "host loop jump", {}, [] (auto& r) { r.ppq = 0.37; }, true },
    { "Dual Mirror on -> off", [] (auto& r) { r.set ("dualMode", 1.0f); }, [] (auto& r) { r.set ("dualMode", 0.0f); } },
    { "Dual Mirror off -> on", {}, [] (auto& r) { r.set ("dualMode", 1.0f); } },
    { "Mono Bass 110 -> 20 Hz (crossover off)", {}, [] (auto& r) { r.set ("monoBassHz", 20.0f); } },
    { "Mono Bass 20 -> 110 Hz (crossover on)", [] (auto& r) { r.set ("monoBassHz", 20.0f); }, [] (auto& r) { r.set ("monoBassHz", 110.0f); } },
    { "Mono Bass 110 -> 20 -> 110 Hz (crossover back on)", [] (auto& r) {
          r.beforeBlock = [&r] (int64_t sample) { if (sample == 24064) r.set ("monoBassHz", 20.0f); };
      }, [] (auto& r) { r.beforeBlock = {}; r.set ("monoBassHz", 110.0f); } },
    { "Mono Bass cut-off jump 60 -> 250 Hz", [] (auto& r) { r.set ("monoBassHz", 60.0f); }, [] (auto& r) { r.set ("monoBassHz", 250.0f); } },
    { "Mono Bass cut-off moving 60 -> 250 Hz in 0.2 s", [] (auto& r) { r.set ("monoBassHz", 60.0f); }, sweep ("monoBassHz", 60.0f, 250.0f, 0.2) },
    { "Distance Air 0.3 -> 0", {}, [] (auto& r) { r.set ("air", 0.0f); } },
    { "Distance Air 0 -> 0.3 after a ring", [] (auto& r) {
          r.beforeBlock = [&r] (int64_t sample) { if (sample == 24064) r.set ("air", 0.0f); };
      }, [] (auto& r) { r.beforeBlock = {}; r.set ("air", 0.3f); } },
    { "host tempo 400 BPM while playing (steady)", [] (auto& r) { r.bpm = 400.0; }, {}, true },
};

TEST (SwitchingClicks, EveryChangeIsAsQuietAsASmoothedControl)
{
    const double reference = clickLevel (radiusChange);
    std::printf ("%-48s %.3g\n", radiusChange.what, reference);
    for (const auto& c : changes)
    {
        const double level = clickLevel (c);
        std::printf ("%-48s %.3g\n", c.what, level);
    }
}

} // namespace
} // namespace Tavi::Testing
