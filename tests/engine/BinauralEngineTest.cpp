// The binaural head model through the whole engine: the level and time differences of the
// KEMAR set at the ears, mirror symmetry, the bass left mono, click-free motion and switching.

#include "BinauralRig.h"
#include "EngineRig.h"
#include "support/ClickMeter.h"

#include <gtest/gtest.h>

namespace Tavi::EngineTesting
{
namespace
{
using BinauralTesting::KemarReference;

// An engine with the built-in set, a still source in MANUAL mode and every other effect off.
struct BinauralEngineRig : EngineRig
{
    BinauralEngineRig (double rate, float x, float y) : EngineRig (rate)
    {
        engine.publishHrtfSet (PreparedHrtf::make (BinauralTesting::builtInSet(), rate));
        settings.headModel = (int) HeadModel::binaural;
        settings.depth = 1.0f;
        settings.manualX = x;
        settings.manualY = y;
        settle();
    }
};

double decibels (double energyRatio) { return 10.0 * std::log10 (energyRatio); }

TEST (BinauralEngine, ImpulseAtTheEarsHasTheKemarLevelAndTimeDifferences)
{
    const KemarReference kemar;
    ASSERT_NE (kemar.hrtf, nullptr);
    const double rate = kemar.sampleRate();
    ASSERT_EQ (rate, 44100.0);

    for (const double azimuth : { 90.0, 45.0 })
    {
        SCOPED_TRACE (testing::Message() << azimuth << " degrees right");
        const auto p = BinauralTesting::towards (azimuth);
        BinauralEngineRig rig (rate, p.x, p.y);
        const auto out = rig.render (impulse (4096));
        EXPECT_NEAR (rig.sourcePosition().x, p.x, 1.0e-4f);
        EXPECT_NEAR (rig.sourcePosition().y, p.y, 1.0e-4f);

        const auto reference = kemar.at (azimuth);
        ASSERT_FALSE (reference.left.empty());
        for (const double band : { 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
        {
            const double rendered = decibels (BinauralTesting::octaveBandEnergy (out.right, band, rate)
                                              / BinauralTesting::octaveBandEnergy (out.left, band, rate));
            const double measured = decibels (BinauralTesting::octaveBandEnergy (reference.right, band, rate)
                                              / BinauralTesting::octaveBandEnergy (reference.left, band, rate));
            EXPECT_NEAR (rendered, measured, 2.0) << band << " Hz";
        }

        const double renderedItd = (BinauralTesting::onset (out.left) - BinauralTesting::onset (out.right)) / rate;
        const double measuredItd = (BinauralTesting::onset (reference.left) - BinauralTesting::onset (reference.right)) / rate;
        EXPECT_GT (measuredItd, 0.0003) << "the right ear hears first";
        EXPECT_NEAR (renderedItd * 1000.0, measuredItd * 1000.0, 0.05) << "ms";
    }
}

TEST (BinauralEngine, MirrorPositionsSwapTheEarsAndDualModeRendersBothSources)
{
    for (const auto p : { BinauralTesting::towards (90.0), BinauralTesting::towards (30.0, 0.7), BinauralTesting::towards (140.0, 0.9) })
    {
        SCOPED_TRACE (testing::Message() << "x " << p.x << ", y " << p.y);
        BinauralEngineRig right (48000.0, p.x, p.y), left (48000.0, -p.x, p.y);
        const auto a = right.render (impulse (2048));
        const auto b = left.render (impulse (2048));
        for (size_t n = 0; n < a.left.size(); ++n)
        {
            ASSERT_NEAR (a.left[n], b.right[n], 1.0e-5f) << n;
            ASSERT_NEAR (a.right[n], b.left[n], 1.0e-5f) << n;
        }
    }

    // Dual: the left input at the source (hard right), the right input at its mirror (hard left).
    BinauralEngineRig dual (48000.0, 1.0f, 0.0f);
    dual.settings.dualMode = true;
    dual.settle();
    const auto fromLeftInput = dual.render (impulse (2048, 1.0f, 0.0f));
    dual.engine.reset();
    const auto fromRightInput = dual.render (impulse (2048, 0.0f, 1.0f));
    EXPECT_GT (energy (fromLeftInput.right), 4.0 * energy (fromLeftInput.left));
    EXPECT_GT (energy (fromRightInput.left), 4.0 * energy (fromRightInput.right));
    for (size_t n = 0; n < fromLeftInput.left.size(); ++n)
        ASSERT_NEAR (fromLeftInput.right[n], fromRightInput.left[n], 1.0e-5f) << n;
}

TEST (BinauralEngine, MonoBassComesOutEqualInBothEars)
{
    // A 40 Hz tone from hard right: below the crossover it is mono and centred.
    BinauralEngineRig rig (48000.0, 1.0f, 0.0f);
    rig.settings.monoBassHz = 150.0f;
    rig.settle();
    const auto out = rig.render (sine (48000, 40.0, 0.8f, 0.8f));
    const double l = energy (out.left, 24000), r = energy (out.right, 24000);
    EXPECT_NEAR (std::sqrt (r / l), 1.0, 0.03);
    std::vector<float> difference (out.left.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = out.left[i] - out.right[i];
    EXPECT_LT (energy (difference, 24000), 0.003 * l) << "the same bass, not only as loud";
}

TEST (BinauralEngine, FastOrbitModelSwitchesAndDualModeAreAsCleanAsASmoothedControlChange)
{
    constexpr double rate = 48000.0;
    const int length = static_cast<int> (rate * 1.2);
    const auto tone = sine (length, 700.0, 0.5f, 0.5f, rate);

    // The reference: the tone through a 30 ms gain ramp from 1 to 0.5 at 0.6 s.
    auto ramped = tone.left;
    for (int n = static_cast<int> (rate * 0.6); n < length; ++n)
        ramped[static_cast<size_t> (n)] *= 1.0f - 0.5f * std::min (1.0f, static_cast<float> (n - rate * 0.6) / static_cast<float> (rate * 0.03));
    const double reference = Testing::ClickMeter::level (ramped, rate, 0.3, 1.2);

    // A 2 Hz orbit at the edge of the field, no doppler.
    BinauralEngineRig orbit (rate, 0.0f, 0.0f);
    orbit.settings.mode = 0;
    orbit.settings.freeHz = 2.0f;
    orbit.settings.manualY = 0.0f;
    orbit.settle();
    const auto circling = orbit.render (tone);
    EXPECT_LT (Testing::ClickMeter::level (circling.left, circling.right, rate, 0.3, 1.2), 2.0 * reference);

    // A still source switched to Classic at 0.6 s and back to Binaural at 0.9 s.
    BinauralEngineRig still (rate, 0.7f, 0.3f);
    const auto switched = still.render (tone, 512, [&still, rate] (int start) {
        still.settings.headModel = (int) (start >= rate * 0.6 && start < rate * 0.9 ? HeadModel::classic : HeadModel::binaural);
    });
    EXPECT_LT (Testing::ClickMeter::level (switched.left, switched.right, rate, 0.3, 1.2), 2.0 * reference);

    // Dual mode coming in and going out again in the binaural model.
    BinauralEngineRig mirrored (rate, 0.7f, 0.3f);
    const auto dualled = mirrored.render (tone, 512, [&mirrored, rate] (int start) {
        mirrored.settings.dualMode = start >= rate * 0.6 && start < rate * 0.9;
    });
    EXPECT_LT (Testing::ClickMeter::level (dualled.left, dualled.right, rate, 0.3, 1.2), 2.0 * reference);

    // No dip across the change: every 10 ms keeps at least half the level of the quieter model.
    const auto rms = [&switched] (double from) {
        const auto a = (size_t) (from * 48000.0);
        return std::sqrt ((energy (switched.left, a, a + 480) + energy (switched.right, a, a + 480)) / 480.0);
    };
    const double quieter = std::min (rms (0.5), rms (0.8));
    for (double t = 0.55; t < 1.1; t += 0.005)
        EXPECT_GT (rms (t), 0.5 * quieter) << t << " s";
}

TEST (BinauralEngine, WithoutASetTheClassicModelPlays)
{
    EngineRig withoutSet, classic;
    withoutSet.settings.headModel = (int) HeadModel::binaural;
    withoutSet.settings.depth = classic.settings.depth = 1.0f;
    withoutSet.settings.manualX = classic.settings.manualX = 0.8f;
    const auto input = noise (4800, 0.5f);
    const auto a = withoutSet.render (input);
    const auto b = classic.render (input);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

} // namespace
} // namespace Tavi::EngineTesting
