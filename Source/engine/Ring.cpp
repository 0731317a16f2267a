#include "Ring.h"
#include <cmath>
#include <limits>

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

void Ring::beginBlock (bool on, int carrier, float env, float bias, const float (&depth)[4],
                       float ringTone, double sampleRate) noexcept
{
    ringOn = on;
    ringCarrier = carrier;
    ringEnv = env;
    ringBias = bias;
    for (int b = 0; b < 4; ++b)
        ringDepth[b] = depth[b];

    if (sampleRate > 0.0)
    {
        const double tone = std::fmin (static_cast<double> (ringTone), 0.45 * sampleRate);
        toneCoef = static_cast<float> (1.0 - std::exp (-2.0 * pi * tone / sampleRate));
    }
    toneBypass = ringTone >= 19999.0f;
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
    float c = 0.0f;

    if (ringOn)
    {
        // A non-finite sample must not pin the follower for good.
        const float a = std::fabs (scDelayed);
        if (a > carrierPeak && a <= std::numeric_limits<float>::max())
            carrierPeak = a;
        else
            carrierPeak *= carrierDecay;

        c = scDelayed / (carrierPeak > 0.02f ? carrierPeak : 0.02f);
        if (! (c >= -1.0f && c <= 1.0f))
            c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : 0.0f);

        if (ringCarrier == 1)
            c = 1.0f - std::fabs (c);
    }

    modulator = (0.5f * c + 0.5f) * ringBias + (1.0f - ringBias) * c;
    return modulator;
}

void Ring::processBand (int band, float curveValue, float& left, float& right) noexcept
{
    if (band < 0 || band > 3)
        return;

    auto& smoother = ringSmoothers[band];
    if (! ringOn)
    {
        smoother.value = 0.0f;
        return;
    }

    const float target = (curveValue * ringEnv + (1.0f - ringEnv)) * ringDepth[band];
    const float v = smoother.step (target);

    float* samples[2] = { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float& x = *samples[ch];
        float ringed = x * modulator;
        if (! toneBypass)
        {
            float& state = toneState[band][ch];
            state += (ringed - state) * toneCoef;
            ringed = state;
        }
        x = x + (ringed - x) * v;
    }

    if (v > ringNow)
        ringNow = v;
}
} // namespace vs
