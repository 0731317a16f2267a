/*
 * Claims a block's curve tables and does the envelope's work outside the per-sample loop.
 * beginBlock turns the curve length into the phase step and resets the block's minimum gain;
 * processRun lowers that minimum, and gainReductionDb reads it. So beginBlock comes before the
 * block's runs and the reading after them.
 */
#include "Envelope.h"
#include <cmath>

namespace vs
{
BlockTables acquireTables (CurveLut (&luts)[8][2]) noexcept
{
    BlockTables t;
    for (int b = 0; b < 4; ++b)
        for (int slot = 0; slot < 2; ++slot)
            t.duck[b][slot] = luts[b][slot].acquire();
    for (int b = 0; b < 4; ++b)
        t.ring[b] = luts[4 + b][0].acquire();
    return t;
}

void Envelope::prepare() noexcept
{
    for (auto& s : bandSmoothers)
        s.value = 1.0f;
    phase = 1.0;
    idle = true;
    countdown = 0;
    lookaheadAtTrigger = 0;
    std::fill (gainsAtTrigger, gainsAtTrigger + 4, 1.0f);
    std::fill (bandTargets, bandTargets + 4, 1.0f);
    std::fill (bandGains, bandGains + 4, 1.0f);
    hitPending = hitLanded = false;
}

void Envelope::setSmoothing (float smoothMs, double sampleRate) noexcept
{
    const double fall = (double) smoothMs * 0.001 * sampleRate;
    const double rise = (double) smoothMs * 0.5 * 0.001 * sampleRate;
    const float down = smoothMs > 0.0f ? (float) std::exp (-1.0 / fall) : 0.0f;
    const float up = smoothMs * 0.5f > 0.0f ? (float) std::exp (-1.0 / rise) : 0.0f;
    for (auto& s : bandSmoothers)
    {
        s.downCoef = down;
        s.upCoef = up;
    }
}

void Envelope::beginBlock (const EnvelopeParams& p, double sampleRate) noexcept
{
    // At least one sample, so the phase step never exceeds 1.
    const double lengthSamples = std::max (p.lengthMs * 0.001 * sampleRate, 1.0);
    phaseIncrement = 1.0 / lengthSamples;
    // Phase 10 ms into the curve: 480 / 24000 = 0.02 for 500 ms at 48 kHz; shorter curves than 10
    // ms hold at their end.
    sustainHoldPhase = std::min (0.01 * sampleRate / lengthSamples, 1.0);
    blockMinGain = 1.0f;
}

void Envelope::resetUnusedBands (bool multiband) noexcept
{
    for (int b = 0; b < 4; ++b)
    {
        const bool inUse = multiband ? b > 0 : b == 0;
        if (! inUse)
        {
            bandSmoothers[b].value = 1.0f;
            bandTargets[b] = 1.0f;
            bandGains[b] = 1.0f;
        }
    }
}

float Envelope::gainReductionDb() const noexcept
{
    // The floor keeps the logarithm finite at gain 0 and limits the reading to -80 dB.
    return 20.0f * std::log10 (std::max (0.0001f, blockMinGain));
}
} // namespace vs
