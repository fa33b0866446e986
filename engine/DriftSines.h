#pragma once

namespace Tavi::DriftSines
{

// The trigonometry of the DRIFT path for a run of samples: for each pair of angles (a, b),
// cos a and sin b, each angle first rounded to float (the path is defined on float angles).
// count is the number of values, a multiple of 4. Absolute error below 1e-9 for angles below
// 2048 radians (see FastMath::sineOfQuarterShifted).
using Kernel = void (*) (const double* angles, double* values, int count) noexcept;

// Two lanes (SSE2, or plain code elsewhere): any processor.
void twoLanes (const double* angles, double* values, int count) noexcept;

// Four lanes (AVX2), the same operations lane by lane; only where the processor has AVX2.
void fourLanes (const double* angles, double* values, int count) noexcept;

bool hasFourLanes() noexcept;

// The widest kernel this processor runs, chosen once.
Kernel widest() noexcept;

} // namespace Tavi::DriftSines
