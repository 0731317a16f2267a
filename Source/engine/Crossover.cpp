#include "Crossover.h"
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vs
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;

float runSection (Biquad& section, float x) noexcept
{
    return static_cast<float> (section.process (static_cast<double> (x)));
}

// Between 5 Hz and 0.49 x rate; a NaN frequency takes the floor.
double clampFrequency (double f, double rate) noexcept
{
    const double floored = f >= 5.0 ? f : 5.0;
    return std::min (0.49 * rate, floored);
}
} // namespace

void Crossover::update (double key, double freq, double rate) noexcept
{
    if (key == keyFreq && rate == keyRate)
        return;

    if (rate > 0.0 && freq > 0.0)
    {
        const double k = std::tan (pi * freq / rate);
        const double n = 1.0 / (1.0 + sqrt2 * k + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * n;
        const double a2 = (1.0 - sqrt2 * k + k * k) * n;
        const double lb0 = k * k * n;

        for (Biquad* s : { &lp1, &lp2 })
        {
            s->b0 = lb0;
            s->b1 = 2.0 * lb0;
            s->b2 = lb0;
            s->a1 = a1;
            s->a2 = a2;
        }
        for (Biquad* s : { &hp1, &hp2 })
        {
            s->b0 = n;
            s->b1 = -2.0 * n;
            s->b2 = n;
            s->a1 = a1;
            s->a2 = a2;
        }
    }

    keyFreq = key;
    keyRate = rate;
}

float Crossover::low (float x) noexcept
{
    return runSection (lp2, runSection (lp1, x));
}

float Crossover::high (float x) noexcept
{
    return runSection (hp2, runSection (hp1, x));
}

void Crossover::reset() noexcept
{
    lp1.reset();
    lp2.reset();
    hp1.reset();
    hp2.reset();
}

CrossoverFrequencies crossoverFrequencies (float xLow, float xHigh, double sampleRate) noexcept
{
    CrossoverFrequencies f;
    const float hRaw = std::max (1.5f * xLow, xHigh);
    f.keyLow = static_cast<double> (xLow);
    f.fLow = clampFrequency (f.keyLow, sampleRate);
    f.keyHigh = static_cast<double> (hRaw);
    f.fHigh = clampFrequency (f.keyHigh, sampleRate);
    return f;
}

void BandSplit::updateCoefficients (const SplitParams& p, double sampleRate) noexcept
{
    const auto f = crossoverFrequencies (p.xLow, p.xHigh, sampleRate);

    for (int ch = 0; ch < 2; ++ch)
    {
        splitLow[ch].update (f.keyLow, f.fLow, sampleRate);
        splitHigh[ch].update (f.keyHigh, f.fHigh, sampleRate);
        lowAllpass[ch].update (f.keyHigh, f.fHigh, sampleRate);
    }
}

void BandSplit::process (const float (&dry)[2], float (&bandSignal)[4][2], float (&mixDry)[2]) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const float lowA = splitLow[ch].low (dry[ch]);
        const float highA = splitLow[ch].high (dry[ch]);

        const float mid = splitHigh[ch].low (highA);
        const float high = splitHigh[ch].high (highA);
        const float low = lowAllpass[ch].low (lowA) + lowAllpass[ch].high (lowA);

        bandSignal[1][ch] = low;
        bandSignal[2][ch] = mid;
        bandSignal[3][ch] = high;
        mixDry[ch] = (low + mid) + high;
    }
}

#if defined(__SSE2__)
namespace
{
// A section of both channels in the two lanes of a double vector, with the same operations in
// the same order as Biquad::process, so every lane rounds exactly as the scalar form does.
struct SectionPair
{
    __m128d b0, b1, b2, a1, a2;
    __m128d s1, s2;

    SectionPair (const Biquad& l, const Biquad& r) noexcept
        : b0 (_mm_set_pd (r.b0, l.b0)), b1 (_mm_set_pd (r.b1, l.b1)), b2 (_mm_set_pd (r.b2, l.b2)),
          a1 (_mm_set_pd (r.a1, l.a1)), a2 (_mm_set_pd (r.a2, l.a2)),
          s1 (_mm_set_pd (r.s1, l.s1)), s2 (_mm_set_pd (r.s2, l.s2))
    {
    }

    void storeStates (Biquad& l, Biquad& r) const noexcept
    {
        _mm_storel_pd (&l.s1, s1);
        _mm_storeh_pd (&r.s1, s1);
        _mm_storel_pd (&l.s2, s2);
        _mm_storeh_pd (&r.s2, s2);
    }

    // SameOuter: b2 equals b0 bit for bit (as every crossover section has it), so b2 x x is b0 x x.
    template <bool SameOuter>
    __m128d process (__m128d x) noexcept
    {
        const __m128d b0x = _mm_mul_pd (b0, x);
        const __m128d y = _mm_add_pd (b0x, s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (SameOuter ? b0x : _mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }

    bool sameOuter() const noexcept { return _mm_movemask_pd (_mm_cmpeq_pd (b0, b2)) == 3; }
};

// Single precision between sections.
inline __m128d roundToFloat (__m128d v) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (v)); }

inline __m128d loadPair (const float (*p)[2], int k) noexcept
{
    return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p[k]))));
}

inline void storePair (float (*p)[2], int k, __m128 v) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (p[k]), _mm_castps_si128 (v));
}

// One crossover of both channels over a run: the low-pass and high-pass cascades of the same
// input; the two outputs go to `lowOut` and `highOut`, or, with `sumOut`, their sum in single
// precision goes there.
template <bool Sum, bool SameOuter>
void crossoverRunWith (SectionPair& lp1, SectionPair& lp2, SectionPair& hp1, SectionPair& hp2, const float (*in)[2],
                       int n, float (*lowOut)[2], float (*highOut)[2], float (*sumOut)[2]) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const __m128d x = loadPair (in, k);
        const __m128 lo = _mm_cvtpd_ps (lp2.process<SameOuter> (roundToFloat (lp1.process<SameOuter> (x))));
        const __m128 hi = _mm_cvtpd_ps (hp2.process<SameOuter> (roundToFloat (hp1.process<SameOuter> (x))));
        if constexpr (Sum)
        {
            storePair (sumOut, k, _mm_add_ps (lo, hi));
        }
        else
        {
            storePair (lowOut, k, lo);
            storePair (highOut, k, hi);
        }
    }
}

template <bool Sum>
void crossoverRun (Crossover (&c)[2], const float (*in)[2], int n, float (*lowOut)[2], float (*highOut)[2],
                   float (*sumOut)[2]) noexcept
{
    SectionPair lp1 (c[0].lp1, c[1].lp1), lp2 (c[0].lp2, c[1].lp2);
    SectionPair hp1 (c[0].hp1, c[1].hp1), hp2 (c[0].hp2, c[1].hp2);
    if (lp1.sameOuter() && lp2.sameOuter() && hp1.sameOuter() && hp2.sameOuter())
        crossoverRunWith<Sum, true> (lp1, lp2, hp1, hp2, in, n, lowOut, highOut, sumOut);
    else
        crossoverRunWith<Sum, false> (lp1, lp2, hp1, hp2, in, n, lowOut, highOut, sumOut);
    lp1.storeStates (c[0].lp1, c[1].lp1);
    lp2.storeStates (c[0].lp2, c[1].lp2);
    hp1.storeStates (c[0].hp1, c[1].hp1);
    hp2.storeStates (c[0].hp2, c[1].hp2);
}
} // namespace

void BandSplit::processRun (const float (*dry)[2], int n, float (*low)[2], float (*mid)[2], float (*high)[2],
                            float (*mixDry)[2]) noexcept
{
    float lowA[maxRun][2];
    float highA[maxRun][2];
    for (int start = 0; start < n; start += maxRun)
    {
        const int m = std::min (maxRun, n - start);
        crossoverRun<false> (splitLow, dry + start, m, lowA, highA, nullptr);
        crossoverRun<false> (splitHigh, highA, m, mid + start, high + start, nullptr);
        crossoverRun<true> (lowAllpass, lowA, m, nullptr, nullptr, low + start);
        for (int k = start; k < start + m; ++k)
        {
            const __m128 sum = _mm_add_ps (_mm_add_ps (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (low[k]))),
                                                       _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (mid[k])))),
                                           _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (high[k]))));
            storePair (mixDry, k, sum);
        }
    }
}
#else
void BandSplit::processRun (const float (*dry)[2], int n, float (*low)[2], float (*mid)[2], float (*high)[2],
                            float (*mixDry)[2]) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        float bandSignal[4][2] {};
        process (dry[k], bandSignal, mixDry[k]);
        for (int ch = 0; ch < 2; ++ch)
        {
            low[k][ch] = bandSignal[1][ch];
            mid[k][ch] = bandSignal[2][ch];
            high[k][ch] = bandSignal[3][ch];
        }
    }
}
#endif

void BandSplit::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        splitLow[ch].reset();
        splitHigh[ch].reset();
        lowAllpass[ch].reset();
    }
}
} // namespace vs
