#pragma once

namespace vs
{
// The sum of a ring of entries that are never negative, made from the entries now in the ring and
// nothing else. A running sum that adds each new entry and subtracts the one it replaces keeps the
// rounding of every entry that ever passed; after a loud entry that can outweigh everything that
// follows. Here nothing is subtracted: the entries written since the index last went back to 0 are
// added as they come (`lapSum`), and when a lap ends its sums from each position to the end are made
// once (`tailSums`), so the older entries still in the ring at k and beyond sum to tailSums[k].
// Both parts add entries that are never negative, so the sum is within (length + 1) x 2^-53 of the
// exact sum, relative to it, whatever came before.
namespace windowsum
{
// Makes tailSums[0 .. length-1] from the ring; tailSums[length] stays 0. Once per lap.
void endLap (const float* ring, double* tailSums, int length) noexcept;

// Writes v at `index`, moves the index on and returns the sum of the ring's entries.
// tailSums holds length + 1 values.
inline double push (float* ring, double* tailSums, int length, int& index, double& lapSum, float v) noexcept
{
    ring[index] = v;
    lapSum += (double) v;
    if (++index < length)
        return lapSum + tailSums[index];

    const double sum = lapSum;
    endLap (ring, tailSums, length);
    index = 0;
    lapSum = 0.0;
    return sum;
}
} // namespace windowsum
} // namespace vs
