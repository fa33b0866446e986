/*
 * Evaluates cosine and sine pairs two angles at a time, and picks once between that kernel and the
 * four-lane one. Outside x86-64 GCC or Clang builds, fourLanes simply forwards to twoLanes.
 */
#include "engine/DriftSines.h"

#include "engine/FastMath.h"

namespace Tavi::DriftSines
{

void twoLanes (const double* angles, double* values, int count) noexcept
{
    using Lanes::Double2;
    // One quarter turn makes the first lane sin(a + pi/2) = cos a; zero leaves the second a sine.
    const auto cosineThenSine = Double2::of (1.0, 0.0); // quarter turns
    for (int i = 0; i < count; i += 2)
    {
        const auto v = FastMath::sineOfQuarterShifted (Double2::of (angles[i], angles[i + 1]).roundedToFloat(), cosineThenSine);
        values[i] = v.first();
        values[i + 1] = v.second();
    }
}

#if ! (defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)))
void fourLanes (const double* angles, double* values, int count) noexcept { twoLanes (angles, values, count); }
bool hasFourLanes() noexcept { return false; }
#else
bool hasFourLanes() noexcept
{
    return __builtin_cpu_supports ("avx2");
}
#endif

Kernel widest() noexcept
{
    static const Kernel kernel = hasFourLanes() ? fourLanes : twoLanes;
    return kernel;
}

} // namespace Tavi::DriftSines
