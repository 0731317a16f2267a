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
    ringNow = 0.0f;
}

namespace
{
// Both channels of a pair side by side, in the low lanes of a vector register where there is
// one; each lane takes the scalar operations.
struct Lanes
{
#if defined(__SSE2__)
    __m128 v;

    static Lanes load (const float (&pair)[2]) noexcept
    {
        return { _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair))) };
    }
    static Lanes both (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Lanes of (float l, float r) noexcept { return { _mm_setr_ps (l, r, 0.0f, 0.0f) }; }
    void store (float (&pair)[2]) const noexcept { _mm_storel_epi64 (reinterpret_cast<__m128i*> (pair), _mm_castps_si128 (v)); }
    Lanes operator+ (Lanes o) const noexcept { return { _mm_add_ps (v, o.v) }; }
    Lanes operator- (Lanes o) const noexcept { return { _mm_sub_ps (v, o.v) }; }
    Lanes operator* (Lanes o) const noexcept { return { _mm_mul_ps (v, o.v) }; }
    void storeTo (float (&pair)[2]) const noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        pair[0] = lanes[0];
        pair[1] = lanes[1];
    }
#else
    float l, r;

    static Lanes load (const float (&pair)[2]) noexcept { return { pair[0], pair[1] }; }
    static Lanes both (float x) noexcept { return { x, x }; }
    static Lanes of (float left, float right) noexcept { return { left, right }; }
    void store (float (&pair)[2]) const noexcept { pair[0] = l; pair[1] = r; }
    Lanes operator+ (Lanes o) const noexcept { return { l + o.l, r + o.r }; }
    Lanes operator- (Lanes o) const noexcept { return { l - o.l, r - o.r }; }
    Lanes operator* (Lanes o) const noexcept { return { l * o.l, r * o.r }; }
    void storeTo (float (&pair)[2]) const noexcept { store (pair); }
#endif
};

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
    const Lanes coef = Lanes::both (s.toneCoef);
    Lanes tone = Lanes::of (s.toneState[band][0], s.toneState[band][1]);
    for (int k = 0; k < n; ++k)
    {
        const float target = (curve[k] * env + (1.0f - env)) * depth;
        const float v = amount.step (target);
        const Lanes x = Lanes::load (pairs[k]);
        Lanes ringed = x * Lanes::both (m[k]);
        if constexpr (! ToneBypass)
        {
            tone = tone + (ringed - tone) * coef;
            ringed = tone;
        }
        (x + (ringed - x) * Lanes::both (v)).store (pairs[k]);
        if (v > ringNowRun[k])
            ringNowRun[k] = v;
    }
    s.ringSmoothers[band] = amount;
    if constexpr (! ToneBypass)
        tone.storeTo (s.toneState[band]);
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
