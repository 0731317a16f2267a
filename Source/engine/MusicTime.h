#pragma once

namespace vs
{
// Length of note division `index` (the list of "lenSync" and "rate": 1/1 to 1/32, each plain,
// dotted and triplet; clamped to it) in quarter-note beats.
double divisionBeats (int index) noexcept;
} // namespace vs
