#include "WindowSum.h"

namespace vs::windowsum
{
// Kept out of line: it runs once a lap, and the per-sample loop stays small without it.
void endLap (const float* ring, double* tailSums, int length) noexcept
{
    double sum = 0.0;
    for (int k = length - 1; k >= 0; --k)
    {
        sum += (double) ring[k];
        tailSums[k] = sum;
    }
}
} // namespace vs::windowsum
