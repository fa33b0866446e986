// The kernels chosen at run time against the baseline that runs everywhere.

#include "engine/DriftSines.h"
#include "engine/SourcePlacement.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace Tavi
{
namespace
{

TEST (VectorKernels, DriftSinesOfEveryWidthAgreeWithTheLibrary)
{
    // Angles up to 1100 radians, each pair a cosine then a sine of the angle rounded to float.
    constexpr int count = 400000;
    std::vector<double> angles (count), two (count), four (count);
    for (int i = 0; i < count; ++i)
        angles[static_cast<size_t> (i)] = -20.0 + 1120.0 * i / count + 1.0e-7 * (i % 7);

    DriftSines::twoLanes (angles.data(), two.data(), count);
    double worst = 0.0;
    for (size_t i = 0; i < angles.size(); ++i)
    {
        const double a = static_cast<float> (angles[i]);
        worst = std::max (worst, std::abs (two[i] - (i % 2 == 0 ? std::cos (a) : std::sin (a))));
    }
    std::cout << "  two lanes: max absolute error " << worst << "\n";
    EXPECT_LT (worst, 2.0e-9);

    if (! DriftSines::hasFourLanes())
        GTEST_SKIP() << "this processor has no AVX2: the four-lane kernel is not run";

    // The same operations lane by lane: the same values, bit for bit.
    DriftSines::fourLanes (angles.data(), four.data(), count);
    for (size_t i = 0; i < angles.size(); ++i)
        ASSERT_EQ (four[i], two[i]) << angles[i];
    EXPECT_EQ (DriftSines::widest(), DriftSines::fourLanes);
}

// Eight lanes do the four-lane operations lane by lane: the placements are equal, bit for bit.
TEST (VectorKernels, EightLanePlacementEqualsFourLanes)
{
    if (! PlacementKernel::hasEightLanes())
        GTEST_SKIP() << "this processor has no AVX2: the eight-lane placement is not run";

    juce::Random random (3);
    const auto uniform = [&random] (float from, float to) { return from + (to - from) * random.nextFloat(); };
    for (const double sampleRate : { 44100.0, 96000.0 })
        for (const int numSamples : { 64, 61, 8, 1 })
            for (const bool dual : { false, true })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (numSamples) + " samples, dual " + juce::String ((int) dual));
                ControlBlock controls;
                alignas (16) float x[ControlBlock::capacity] {}, y[ControlBlock::capacity] {};
                for (int n = 0; n < ControlBlock::capacity; ++n)
                {
                    x[n] = n % 9 == 0 ? 0.0f : uniform (-0.7f, 0.7f);
                    y[n] = n % 11 == 0 ? 0.0f : uniform (-0.7f, 0.7f);
                    controls.depth[n] = uniform (0.0f, 1.0f);
                    controls.doppler[n] = uniform (0.0f, 1.0f);
                    controls.air[n] = uniform (0.0f, 1.0f);
                }

                SourceRenderConstants k (sampleRate);
                PlacementBlock eight, four;
                k.eightLanes = true;
                dual ? eight.place<true> (x, y, controls, numSamples, k) : eight.place<false> (x, y, controls, numSamples, k);
                k.eightLanes = false;
                dual ? four.place<true> (x, y, controls, numSamples, k) : four.place<false> (x, y, controls, numSamples, k);

                for (int n = 0; n < numSamples; ++n)
                {
                    ASSERT_EQ (eight.distance[n], four.distance[n]) << n;
                    ASSERT_EQ (eight.send[n], four.send[n]) << n;
                    for (int ear = 0; ear < 4; ++ear)
                        for (const auto lanes : { &PlacementBlock::gain, &PlacementBlock::itd, &PlacementBlock::shadowPole,
                                                  &PlacementBlock::distancePole, &PlacementBlock::level })
                            ASSERT_EQ ((eight.*lanes)[n][ear], (four.*lanes)[n][ear]) << n << ", ear " << ear;
                }
            }
}

} // namespace
} // namespace Tavi
