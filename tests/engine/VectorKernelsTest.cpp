// The kernels chosen at run time against the baseline that runs everywhere.

#include "engine/DriftSines.h"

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
        GTEST_SKIP() << "this processor has no AVX2/FMA: the four-lane kernel is not run";

    DriftSines::fourLanes (angles.data(), four.data(), count);
    double apart = 0.0;
    for (size_t i = 0; i < angles.size(); ++i)
        apart = std::max (apart, std::abs (four[i] - two[i]));
    std::cout << "  four lanes: at most " << apart << " from two lanes\n";
    EXPECT_LT (apart, 1.0e-12) << "the same steps; fused multiply-adds round the reduction of large angles once";
    EXPECT_EQ (DriftSines::widest(), DriftSines::fourLanes);
}

} // namespace
} // namespace Tavi
