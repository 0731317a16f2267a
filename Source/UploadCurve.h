#pragma once
#include "Curve.h"

namespace vs
{
// Number of values a MIDI curve upload carries, one per note number.
constexpr int uploadSize = 128;

// Turns 128 uploaded values (0..1, at x = i / 127) into a sanitised curve with few points:
// a value is dropped when it lies within 0.004 of the line from the last kept point to the
// next value. The first and last values are always kept.
Curve curveFromUpload (const float (&values)[uploadSize]);
} // namespace vs
