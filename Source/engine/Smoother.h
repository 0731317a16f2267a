#pragma once

namespace vs
{
// One-pole smoother with separate falling and rising coefficients; a coefficient of 0 jumps.
struct Smoother
{
    float value = 1.0f;
    float downCoef = 0.0f;
    float upCoef = 0.0f;

    float step (float target) noexcept
    {
        const float c = value > target ? downCoef : upCoef;
        value = target + (value - target) * c;
        return value;
    }
};
} // namespace vs
