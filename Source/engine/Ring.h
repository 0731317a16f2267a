#pragma once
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
    bool ringOn = false;
    int ringCarrier = 1;           // 0 "Sidechain", 1 "SC Rectified"
    float ringEnv = 1.0f;          // 0..1
    float ringBias = 0.0f;         // 0..1
    float ringDepth[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    bool toneBypass = true;

    // Per-sample results.
    float modulator = 0.0f;
    float ringNow = 0.0f;

    // Inside prepare: follower, tone states and amounts to zero, 1 ms smoothing until the next
    // block sets the real one.
    void reset (double sampleRate) noexcept;

    // Before every block's sample loop.
    void beginBlock (bool on, int carrier, float env, float bias, const float (&depth)[4],
                     float ringTone, double sampleRate) noexcept;

    // Only when "smooth" changed; the amount never glides faster than 0.5 ms.
    void setSmoothing (float smoothMs, double sampleRate) noexcept;

    // Once per sample, right after the delay lines: forms the modulator from the delayed
    // sidechain and starts this sample's ringNow at 0. Returns the modulator.
    float carrierStep (float scDelayed) noexcept;

    // Band hook, before the band's ducking. curveValue is the band's ring curve (row 4 + band,
    // slot A) at the envelope phase, or 0 while the envelope is idle or counting down.
    void processBand (int band, float curveValue, float& left, float& right) noexcept;
};
} // namespace vs
