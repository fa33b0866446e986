// The kernels chosen at run time against the baseline that runs everywhere.

#include "engine/Biquad.h"
#include "engine/CrossoverKernel.h"
#include "engine/DriftSines.h"
#include "engine/EarRenderer.h"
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
    // The fourth step beyond the widths tested matters less than the range: the angles advance by
    // 0.0028 and the small offsets vary their low bits before the rounding to float.
    std::vector<double> angles (count), two (count), four (count);
    for (int i = 0; i < count; ++i)
        angles[static_cast<size_t> (i)] = -20.0 + 1120.0 * i / count + 1.0e-7 * (i % 7);

    DriftSines::twoLanes (angles.data(), two.data(), count);
    double worst = 0.0;
    for (size_t i = 0; i < angles.size(); ++i)
    {
        // The reference uses the rounded angle as well. Near 1100 floats are 0.00012 apart, so
        // rounding moves the angle by up to 0.00006, which would swamp the limit of 1e-9 if the
        // unrounded angle were used.
        const double a = static_cast<float> (angles[i]);
        worst = std::max (worst, std::abs (two[i] - (i % 2 == 0 ? std::cos (a) : std::sin (a))));
    }
    std::cout << "  two lanes: max absolute error " << worst << "\n";
    EXPECT_LT (worst, 1.0e-9);

    // The two-lane kernel has been checked by now, so a processor without AVX2 still tests the
    // path it runs.
    if (! DriftSines::hasFourLanes())
        GTEST_SKIP() << "this processor has no AVX2: the four-lane kernel is not run";

    // The same operations lane by lane: the same values, bit for bit.
    DriftSines::fourLanes (angles.data(), four.data(), count);
    // Exact equality lets the accuracy measured for two lanes stand for four, and makes the output
    // independent of the processor.
    for (size_t i = 0; i < angles.size(); ++i)
        ASSERT_EQ (four[i], two[i]) << angles[i];
    // Compares function pointers: where four lanes can run, the choice at run time must fall on
    // them.
    EXPECT_EQ (DriftSines::widest(), DriftSines::fourLanes);
}

// Eight lanes do the four-lane operations lane by lane: the placements are equal, bit for bit.
TEST (VectorKernels, EightLanePlacementEqualsFourLanes)
{
    if (! PlacementKernel::hasEightLanes())
        GTEST_SKIP() << "this processor has no AVX2: the eight-lane placement is not run";

    // A fixed seed, so a failing case comes back in the next run.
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
                    // Zeros are mixed in for the edges: at n = 0 both coordinates are 0, which
                    // puts the source in the centre at distance 0. The range of 0.7 keeps the
                    // radius below 0.99.
                    x[n] = n % 9 == 0 ? 0.0f : uniform (-0.7f, 0.7f);
                    y[n] = n % 11 == 0 ? 0.0f : uniform (-0.7f, 0.7f);
                    controls.depth[n] = uniform (0.0f, 1.0f);
                    controls.doppler[n] = uniform (0.0f, 1.0f);
                    controls.air[n] = uniform (0.0f, 1.0f);
                }

                SourceRenderConstants k (sampleRate);
                PlacementBlock eight, four;
                // The flag overrides the choice made for this processor, so both paths run on the
                // same inputs and constants.
                k.eightLanes = true;
                dual ? eight.place<true> (x, y, controls, numSamples, k) : eight.place<false> (x, y, controls, numSamples, k);
                k.eightLanes = false;
                dual ? four.place<true> (x, y, controls, numSamples, k) : four.place<false> (x, y, controls, numSamples, k);

                for (int n = 0; n < numSamples; ++n)
                {
                    ASSERT_EQ (eight.distance[n], four.distance[n]) << n;
                    ASSERT_EQ (eight.send[n], four.send[n]) << n;
                    // Pointers to members let one comparison serve the five arrays. All four ears
                    // are compared in single mode too, so both paths must fill them alike.
                    for (int ear = 0; ear < 4; ++ear)
                        for (const auto lanes : { &PlacementBlock::gain, &PlacementBlock::itd, &PlacementBlock::shadowPole,
                                                  &PlacementBlock::distancePole, &PlacementBlock::level })
                            ASSERT_EQ ((eight.*lanes)[n][ear], (four.*lanes)[n][ear]) << n << ", ear " << ear;
                }
            }
}

// The eight-lane ears do the four-lane operations lane by lane: the same ear signals, filter
// states and line contents, bit for bit, across runs of odd and even lengths, with delays
// below, inside and beyond the lines' range.
// A crossover kernel does each lane's section arithmetic (MonoBassCrossover's sections), so
// its outputs and states equal the sections run lane by lane, bit for bit.
template <typename Value, typename Run>
void checkCrossoverKernel (void (*kernel) (Run&, int) noexcept)
{
    // A cutoff of 40 Hz at 192 kHz puts the poles very close to 1, where a different order of
    // operations shows in the rounding.
    const auto lp = BiquadDesign::butterworthLowPass (40.0, 192000.0), hp = BiquadDesign::butterworthHighPass (40.0, 192000.0);
    // Zeroed, so the kernel's states start equal to the reference states below.
    Run run {};
    for (int lane = 0; lane < 4; ++lane)
    {
        // Lanes 0 and 1 are the low-pass for left and right, lanes 2 and 3 the high-pass for left
        // and right.
        const auto& d = lane < 2 ? lp : hp;
        // The designs are in double. For the float kernel they are narrowed here, and the
        // reference reads the same narrowed values from run.
        run.b0[lane] = (Value) d.b0, run.b1[lane] = (Value) d.b1, run.b2[lane] = (Value) d.b2;
        run.a1[lane] = (Value) d.a1, run.a2[lane] = (Value) d.a2;
    }
    // Indexed by section, then lane, like the states in run.
    Value s1[2][4] {}, s2[2][4] {};

    juce::Random random (3);
    constexpr int length = 64;
    float inL[length], inR[length], low[length], highL[length], highR[length];
    // The states carry over from run to run, so a short or odd run that leaves them wrong also
    // spoils the next one.
    for (const int numSamples : { 64, 1, 37, 64, 2, 63 })
    {
        for (int n = 0; n < numSamples; ++n)
        {
            inL[n] = random.nextFloat() * 2.0f - 1.0f;
            inR[n] = random.nextFloat() * 2.0f - 1.0f;
        }
        run.inL = inL, run.inR = inR, run.low = low, run.highL = highL, run.highR = highR;
        kernel (run, numSamples);

        for (int n = 0; n < numSamples; ++n)
        {
            Value out[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                // Even lanes take the left input and odd lanes the right.
                Value x = lane % 2 == 0 ? inL[n] : inR[n];
                // Two equal Butterworth sections in series make the Linkwitz-Riley slope; the
                // output of the first is the input of the second.
                for (int i = 0; i < 2; ++i)
                {
                    const Value y = run.b0[lane] * x + s1[i][lane];
                    // The grouping has to stay as written, because another order of the additions
                    // rounds differently and breaks the exact match. s1 is updated first, as it
                    // needs the old s2.
                    s1[i][lane] = (run.b1[lane] * x - run.a1[lane] * y) + s2[i][lane];
                    s2[i][lane] = run.b2[lane] * x - run.a2[lane] * y;
                    x = y;
                }
                out[lane] = x;
            }
            // The bass is mono: the mean of both low-passed inputs, so a signal on the left alone
            // comes out at half level.
            ASSERT_EQ (low[n], static_cast<float> ((out[0] + out[1]) * Value (0.5))) << n;
            ASSERT_EQ (highL[n], static_cast<float> (out[2])) << n;
            ASSERT_EQ (highR[n], static_cast<float> (out[3])) << n;
        }
        for (int i = 0; i < 2; ++i)
            for (int lane = 0; lane < 4; ++lane)
            {
                // States can differ in bits that the rounding of the outputs to float hides, so
                // they are compared too.
                ASSERT_EQ (run.s1[i][lane], s1[i][lane]);
                ASSERT_EQ (run.s2[i][lane], s2[i][lane]);
            }
    }
}

TEST (VectorKernels, CrossoverKernelsEqualTheSectionsLaneByLane)
{
    // One check covers both kernels, the four lanes of double and the eight of float.
    if (! CrossoverKernel::hasFourLanes())
        GTEST_SKIP() << "this processor has no AVX2: the crossover kernels are not run";
    {
        SCOPED_TRACE ("double precision, four lanes");
        // Value sets the reference's precision; Run is deduced from the kernel's signature.
        checkCrossoverKernel<double> (CrossoverKernel::fourLanes);
    }
    {
        SCOPED_TRACE ("single precision, eight lanes");
        checkCrossoverKernel<float> (CrossoverKernel::eightLanes);
    }
}

TEST (VectorKernels, EightLaneEarsEqualFourLanes)
{
    if (! EarKernel::hasEightLanes())
        GTEST_SKIP() << "this processor has no AVX2: the eight-lane ears are not run";

    juce::Random random (5);
    const auto uniform = [&random] (float from, float to) { return from + (to - from) * random.nextFloat(); };
    for (const int numEars : { 2, 4 })
    {
        SCOPED_TRACE (juce::String (numEars) + " ears");
        // Each path has its own lines and its own filters, created outside the loop over lengths,
        // so both build up a history that has to stay equal.
        SourceDelayLines eightLines, fourLines;
        eightLines.prepare (48000.0);
        fourLines.prepare (48000.0);
        EarRenderer eight, four;
        eight.prepare (48000.0);
        four.prepare (48000.0);

        PlacementBlock placement {};
        alignas (16) float delays[PlacementBlock::capacity][4] {}, eightEars[PlacementBlock::capacity][4] {},
            fourEars[PlacementBlock::capacity][4] {};
        alignas (16) float writes[3][PlacementBlock::capacity] {};
        const float maximum = static_cast<float> (eightLines.getSize());
        // The odd lengths 37, 1 and 63 shift where the next run starts and leave a single sample
        // after the pairs.
        for (const int numSamples : { 64, 37, 1, 2, 64, 63, 64 })
        {
            for (int n = 0; n < numSamples; ++n)
            {
                for (auto& w : writes)
                    w[n] = uniform (-1.0f, 1.0f);
                for (int ear = 0; ear < 4; ++ear)
                {
                    const int pick = random.nextInt (12);
                    // One pick in twelve asks for -3 to 2 samples and one for the end of the line
                    // or up to 50 beyond it, so both paths must limit a delay alike. The others
                    // stay between 2 and 3000.
                    delays[n][ear] = pick == 0 ? uniform (-3.0f, 2.0f) : pick == 1 ? uniform (maximum - 8.0f, maximum + 50.0f) : uniform (2.0f, 3000.0f);
                    placement.gain[n][ear] = uniform (0.0f, 1.0f);
                    placement.shadowPole[n][ear] = uniform (0.0f, 0.99f);
                    placement.distancePole[n][ear] = uniform (0.0f, 0.99f);
                    placement.level[n][ear] = uniform (0.0f, 1.0f);
                }
            }

            // The cursor is a working copy of the write position; finish hands the advanced one
            // back, so the next run goes on from there.
            auto cursor = eightLines.cursor();
            const float* const lineWrites[3] { writes[0], writes[1], writes[2] };
            // Four ears are fed from three lines and two ears from two, the same lines that the
            // loop below writes.
            if (numEars == 4)
                eight.renderEightLanes<4> (cursor, lineWrites, 3, placement, delays, numSamples, eightEars);
            else
                eight.renderEightLanes<2> (cursor, lineWrites, 2, placement, delays, numSamples, eightEars);
            eightLines.finish (cursor);

            auto lines = fourLines.cursor();
            // Sample by sample the order is write, render, advance. The eight-lane call does a
            // whole run at once and must still read as if it had kept this order.
            for (int n = 0; n < numSamples; ++n)
            {
                lines.write (0, writes[0][n]);
                lines.write (1, writes[1][n]);
                if (numEars == 4)
                {
                    lines.write (2, writes[2][n]);
                    four.render<4> (lines, placement, delays, n).store (fourEars[n]);
                }
                else
                {
                    four.render<2> (lines, placement, delays, n).store (fourEars[n]);
                }
                lines.advance();
            }
            fourLines.finish (lines);

            // Only the rendered ears are compared; with two ears the other lanes are left out.
            for (int n = 0; n < numSamples; ++n)
                for (int ear = 0; ear < numEars; ++ear)
                    ASSERT_EQ (eightEars[n][ear], fourEars[n][ear]) << numSamples << " samples, sample " << n << ", ear " << ear;
            // The filter states are not compared directly. They show in the ears of the next run,
            // which starts from them.
            const auto a = eightLines.cursor(), b = fourLines.cursor();
            ASSERT_EQ (a.writeIndex, b.writeIndex);
            // All lines are compared over twice getSize(), including the one that two ears leave
            // unwritten.
            for (int line = 0; line < SourceDelayLines::numLines; ++line)
                for (int i = 0; i < 2 * eightLines.getSize(); ++i)
                    ASSERT_EQ (a.data[line][i], b.data[line][i]) << "line " << line << ", place " << i;
        }
    }
}

} // namespace
} // namespace Tavi
