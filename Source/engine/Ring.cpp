#include "Ring.h"
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs
{
namespace
{
constexpr double pi = 3.14159265358979323846;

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

float Ring::carrierStep (float scDelayed) noexcept
{
    ringNow = 0.0f;
    const float c = 0.0f;
    modulator = params.on ? carrier (scDelayed) : (0.5f * c + 0.5f) * params.bias + (1.0f - params.bias) * c;
    return modulator;
}

void Ring::processBand (int band, float curveValue, float& left, float& right) noexcept
{
    if (band < 0 || band > 3)
        return;

    if (! params.on)
    {
        ringSmoothers[band].value = 0.0f;
        return;
    }

    const float v = toneBypass ? ringBand<true> (band, curveValue, modulator, left, right)
                               : ringBand<false> (band, curveValue, modulator, left, right);
    if (v > ringNow)
        ringNow = v;
}

void Ring::carrierRun (const float* scDelayed, int n, float* modulatorOut) noexcept
{
    Ring s = *this;
    for (int k = 0; k < n; ++k)
        modulatorOut[k] = s.carrier (scDelayed[k]);
    if (n > 0)
        s.modulator = modulatorOut[n - 1];
    s.ringNow = 0.0f;
    *this = s;
}

namespace
{
template <bool ToneBypass>
void bandRunWith (Ring& s, int band, const float* curve, const float* m, int n, float (*pairs)[2],
                  float* ringNowRun) noexcept
{
#if defined(__SSE2__)
    // Both channels of a pair side by side, each lane with ringBand's operations.
    const float env = s.params.env;
    const float depth = s.params.depth[band];
    Smoother amount = s.ringSmoothers[band];
    const __m128 coef = _mm_set1_ps (s.toneCoef);
    __m128 tone = _mm_setr_ps (s.toneState[band][0], s.toneState[band][1], 0.0f, 0.0f);
    for (int k = 0; k < n; ++k)
    {
        const float target = (curve[k] * env + (1.0f - env)) * depth;
        const float v = amount.step (target);
        const __m128 x = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pairs[k])));
        __m128 ringed = _mm_mul_ps (x, _mm_set1_ps (m[k]));
        if constexpr (! ToneBypass)
        {
            tone = _mm_add_ps (tone, _mm_mul_ps (_mm_sub_ps (ringed, tone), coef));
            ringed = tone;
        }
        const __m128 y = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (ringed, x), _mm_set1_ps (v)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (pairs[k]), _mm_castps_si128 (y));
        if (v > ringNowRun[k])
            ringNowRun[k] = v;
    }
    s.ringSmoothers[band] = amount;
    if constexpr (! ToneBypass)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, tone);
        s.toneState[band][0] = lanes[0];
        s.toneState[band][1] = lanes[1];
    }
#else
    for (int k = 0; k < n; ++k)
    {
        const float v = s.ringBand<ToneBypass> (band, curve[k], m[k], pairs[k][0], pairs[k][1]);
        if (v > ringNowRun[k])
            ringNowRun[k] = v;
    }
#endif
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
    if (n > 0)
        s.ringNow = ringNowRun[n - 1];
    *this = s;
}
} // namespace vs
