#pragma once

namespace vs
{
// One second-order section in transposed direct form II, all in double precision.
// A new section passes its input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process (double y) noexcept
    {
        const double out = b0 * y + s1;
        s1 = b1 * y - a1 * out + s2;
        s2 = b2 * y - a2 * out;
        return out;
    }

    void reset() noexcept { s1 = s2 = 0.0; }
};
} // namespace vs
