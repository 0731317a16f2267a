/*
 * Turns a division index into beats: the quotient by 3 picks the base, the remainder the variant,
 * so 7 gives 1.0 x 1.5.
 */
#include "MusicTime.h"
#include <algorithm>

namespace vs
{
double divisionBeats (int index) noexcept
{
    static constexpr double bases[] { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };
    index = std::clamp (index, 0, 17);
    const double base = bases[index / 3];
    switch (index % 3)
    {
        case 1:  return base * 1.5;
        case 2:  return base * 2.0 / 3.0;
        default: return base;
    }
}
} // namespace vs
