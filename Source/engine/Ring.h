#pragma once
#include <cmath>
#include <limits>
#include "BlockParams.h"
#include "Smoother.h"

namespace vs
{
// Ring modulation of each processed band by a carrier taken from the delayed sidechain.
// Per block: beginBlock (and setSmoothing when "smooth" changed). Per run of samples, with ring
// modulation on: carrierRun once, then bandRun for every processed band, before its ducking;
// with it off: holdOff for every processed band.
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

    // The last sample's largest amount of the bands processed.
    float ringNow = 0.0f;

    // Inside prepare: follower, tone states and amounts to zero, 1 ms smoothing until the next
    // block sets the real one.
    void reset (double sampleRate) noexcept;

    // Before every block's sample loop.
    void beginBlock (const RingParams& p, double sampleRate) noexcept;

    // Only when "smooth" changed; the amount never glides faster than 0.5 ms.
    void setSmoothing (float smoothMs, double sampleRate) noexcept;

    // Runs of n <= 64 samples with the state in a local copy. carrierRun fills the modulator of
    // each sample from the delayed sidechain; bandRun rings one band's pairs in place with
    // curve[k] as its curve value (the band's ring curve at the envelope phase, 0 while the
    // envelope is idle or counting down) and raises ringNowRun[k] to the band's amount where
    // that is larger.
    void carrierRun (const float* scDelayed, int n, float* modulatorOut) noexcept;
    void bandRun (int band, const float* curve, const float* modulatorIn, int n, float (*pairs)[2],
                  float* ringNowRun) noexcept;

    // While ring modulation is off, a processed band passes unchanged with its amount held at
    // 0, so switching on fades it in; the follower stands still.
    void holdOff (int band) noexcept
    {
        ringSmoothers[band].value = 0.0f;
        ringNow = 0.0f;
    }
};

// The modulator m of one sample from the delayed sidechain; `peak` is the carrier follower.
inline __attribute__ ((always_inline)) float modulatorOf (float scDelayed, float& peak, float decay, int carrierMode,
                                                          float bias) noexcept
{
    // A non-finite sample must not pin the follower for good.
    const float a = std::fabs (scDelayed);
    if (a > peak && a <= std::numeric_limits<float>::max())
        peak = a;
    else
        peak *= decay;

    float c = scDelayed / (peak > 0.02f ? peak : 0.02f);
    if (! (c >= -1.0f && c <= 1.0f))
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : 0.0f);

    if (carrierMode == 1)
        c = 1.0f - std::fabs (c);
    return (0.5f * c + 0.5f) * bias + (1.0f - bias) * c;
}
} // namespace vs
