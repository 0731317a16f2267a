/*
 * Sets the bypass fade's 10 ms time constant and loads each block's output values, with the gain
 * converted from dB.
 */
#include "OutputStage.h"

namespace vs
{
void OutputStage::prepare (double sampleRate) noexcept
{
    const float c = (float) std::exp (-1.0 / (0.01 * sampleRate));
    bypassSmoother.value = 1.0f;
    bypassSmoother.downCoef = c;
    bypassSmoother.upCoef = c;
    firstBlock = true;
}

void OutputStage::beginBlock (const OutputParams& p) noexcept
{
    outGainLin = std::pow (10.0f, p.outGain / 20.0f);
    bypassTarget = p.bypass ? 0.0f : 1.0f;
    mix = p.mix;
    listen = p.listen;
    // Otherwise a start in bypass would fade out from 1.
    if (firstBlock)
    {
        bypassSmoother.value = bypassTarget;
        firstBlock = false;
    }
}
} // namespace vs
