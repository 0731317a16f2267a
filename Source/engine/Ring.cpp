/*
 * Multiplies pairs of samples by a modulator and blends the product back in by a gliding amount.
 * carrierRun turns a run of sidechain samples into one modulator array, which the bandRun calls of
 * that run then share. Smoother values, follower and tone states carry over from run to run;
 * beginBlock and setSmoothing replace only settings and coefficients, so a new block continues
 * from where the last one ended.
 */
#include "Ring.h"
#include "ChannelPair.h"
#include <cmath>
#include <limits>

namespace vs
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The factor that shrinks a distance to 1/e of itself within `seconds`: 1 ms at 48000 Hz is 48
// samples, so exp (-1/48), about 0.979. A rate of 0 gives 0, with which a Smoother jumps.
float timeConstantCoef (double seconds, double sampleRate) noexcept
{
    const double samples = seconds * sampleRate;
    return samples > 0.0 ? static_cast<float> (std::exp (-1.0 / samples)) : 0.0f;
}
} // namespace

void Ring::reset (double sampleRate) noexcept
{
    const float coef = timeConstantCoef (0.001, sampleRate);
    for (auto& s : ringSmoothers)
    {
        s.value = 0.0f;
        s.downCoef = coef;
        s.upCoef = coef;
    }
    carrierPeak = 0.0f;
    carrierDecay = timeConstantCoef (0.05, sampleRate);
    for (auto& band : toneState)
        band[0] = band[1] = 0.0f;
}

void Ring::beginBlock (const RingParams& p, double sampleRate) noexcept
{
    params = p;
    if (sampleRate > 0.0)
    {
        const double tone = std::fmin (static_cast<double> (p.tone), 0.45 * sampleRate);
        // The share of the remaining distance the low-pass covers per sample: 1000 Hz at 48000 Hz
        // gives 1 - exp (-0.131), about 0.123.
        toneCoef = static_cast<float> (1.0 - std::exp (-2.0 * pi * tone / sampleRate));
    }
    toneBypass = p.tone >= 19999.0f;
}

void Ring::setSmoothing (float smoothMs, double sampleRate) noexcept
{
    const double s = smoothMs > 0.5f ? static_cast<double> (smoothMs) : 0.5;
    const float coef = timeConstantCoef (s * 0.001, sampleRate);
    for (auto& sm : ringSmoothers)
        sm.downCoef = sm.upCoef = coef;
}

void Ring::carrierRun (const float* scDelayed, int n, float* modulatorOut) noexcept
{
    // The follower in a local: the stores of the modulators cannot then be taken for it.
    float peak = carrierPeak;
    const float decay = carrierDecay;
    const int mode = params.carrier;
    const float bias = params.bias;
    for (int k = 0; k < n; ++k)
        modulatorOut[k] = modulatorOf (scDelayed[k], peak, decay, mode, bias);
    carrierPeak = peak;
    // A run in which no bandRun follows must report 0.
    ringNow = 0.0f;
}

namespace
{
// Per sample: the amount v glides to (curve x env + (1 - env)) x depth; each channel's
// ringed = sample x m, low-passed unless the tone is bypassed, and the sample becomes
// sample + (ringed - sample) x v.
template <bool ToneBypass>
void bandRunWith (Ring& s, int band, const float* curve, const float* m, int n, float (*pairs)[2],
                  float* ringNowRun) noexcept
{
    const float env = s.params.env;
    const float depth = s.params.depth[band];
    Smoother amount = s.ringSmoothers[band];
    const FloatPair coef = FloatPair::both (s.toneCoef);
    FloatPair tone = FloatPair::of (s.toneState[band][0], s.toneState[band][1]);
    for (int k = 0; k < n; ++k)
    {
        // With env 0 the curve drops out and the target is the depth. Curve 0.5, env 0.75 and
        // depth 0.8 give (0.375 + 0.25) x 0.8 = 0.5.
        const float target = (curve[k] * env + (1.0f - env)) * depth;
        const float v = amount.step (target);
        const FloatPair x = FloatPair::load (pairs[k]);
        FloatPair ringed = x * FloatPair::both (m[k]);
        if constexpr (! ToneBypass)
        {
            tone = tone + (ringed - tone) * coef;
            ringed = tone;
        }
        (x + (ringed - x) * FloatPair::both (v)).store (pairs[k]);
        if (v > ringNowRun[k])
            ringNowRun[k] = v;
    }
    s.ringSmoothers[band] = amount;
    if constexpr (! ToneBypass)
        tone.store (s.toneState[band]);
}
} // namespace

void Ring::bandRun (int band, const float* curve, const float* modulatorIn, int n, float (*pairs)[2],
                    float* ringNowRun) noexcept
{
    if (band < 0 || band > 3)
        return;
    Ring s = *this;
    if (s.toneBypass)
        bandRunWith<true> (s, band, curve, modulatorIn, n, pairs, ringNowRun);
    else
        bandRunWith<false> (s, band, curve, modulatorIn, n, pairs, ringNowRun);
    // ringNowRun is only ever raised, so the caller sets its starting values before the first
    // band; after the last band its final entry is the maximum over them all.
    if (n > 0)
        s.ringNow = ringNowRun[n - 1];
    *this = s;
}
} // namespace vs
