#pragma once
#include <cmath>
#include <limits>
#include "BlockParams.h"
#include "Smoother.h"

namespace vs
{
// Ring modulation of each processed band by a carrier taken from the delayed sidechain.
// Per block: beginBlock (and setSmoothing when "smooth" changed). Per sample: carrierStep once,
// then processBand for every processed band, before its ducking; ringNow is then the largest
// smoothed amount of the bands processed in this sample.
struct Ring
{
    Smoother ringSmoothers[4] {};  // value 1, coefficients 0 until prepared
    float carrierPeak = 0.0f;
    float carrierDecay = 0.9995f;
    float toneState[4][2] {};
    float toneCoef = 1.0f;

    // The block's settings, copied by beginBlock.
    RingParams params;
    bool toneBypass = true;

    // Per-sample results.
    float modulator = 0.0f;
    float ringNow = 0.0f;

    // Inside prepare: follower, tone states and amounts to zero, 1 ms smoothing until the next
    // block sets the real one.
    void reset (double sampleRate) noexcept;

    // Before every block's sample loop.
    void beginBlock (const RingParams& p, double sampleRate) noexcept;

    // Only when "smooth" changed; the amount never glides faster than 0.5 ms.
    void setSmoothing (float smoothMs, double sampleRate) noexcept;

    // Once per sample, right after the delay lines: forms the modulator from the delayed
    // sidechain and starts this sample's ringNow at 0. Returns the modulator.
    float carrierStep (float scDelayed) noexcept;

    // Band hook, before the band's ducking. curveValue is the band's ring curve (row 4 + band,
    // slot A) at the envelope phase, or 0 while the envelope is idle or counting down.
    void processBand (int band, float curveValue, float& left, float& right) noexcept;

    // Runs of n <= 64 samples with the state in a local copy (ringOn only). carrierRun fills
    // the modulator of each sample; bandRun rings one band's pairs in place with curve[k] as
    // its curve value and raises ringNowRun[k] to the band's amount where that is larger.
    void carrierRun (const float* scDelayed, int n, float* modulatorOut) noexcept;
    void bandRun (int band, const float* curve, const float* modulatorIn, int n, float (*pairs)[2],
                  float* ringNowRun) noexcept;

    float carrier (float scDelayed) noexcept;
    template <bool ToneBypass>
    float ringBand (int band, float curveValue, float m, float& left, float& right) noexcept;
};

// The carrier c and the modulator m of one sample (ringOn).
inline __attribute__ ((always_inline)) float Ring::carrier (float scDelayed) noexcept
{
    // A non-finite sample must not pin the follower for good.
    const float a = std::fabs (scDelayed);
    if (a > carrierPeak && a <= std::numeric_limits<float>::max())
        carrierPeak = a;
    else
        carrierPeak *= carrierDecay;

    float c = scDelayed / (carrierPeak > 0.02f ? carrierPeak : 0.02f);
    if (! (c >= -1.0f && c <= 1.0f))
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : 0.0f);

    if (params.carrier == 1)
        c = 1.0f - std::fabs (c);
    return (0.5f * c + 0.5f) * params.bias + (1.0f - params.bias) * c;
}

// One band's pair ringed by m (ringOn); returns the band's smoothed amount.
template <bool ToneBypass>
inline __attribute__ ((always_inline)) float Ring::ringBand (int band, float curveValue, float m, float& left,
                                                             float& right) noexcept
{
    const float target = (curveValue * params.env + (1.0f - params.env)) * params.depth[band];
    const float v = ringSmoothers[band].step (target);

    float* samples[2] = { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float& x = *samples[ch];
        float ringed = x * m;
        if constexpr (! ToneBypass)
        {
            float& state = toneState[band][ch];
            state += (ringed - state) * toneCoef;
            ringed = state;
        }
        x = x + (ringed - x) * v;
    }
    return v;
}
} // namespace vs
