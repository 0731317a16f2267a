#include "Crossover.h"
#include "ChannelPair.h"
#include <algorithm>
#include <cmath>

namespace vs
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;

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

namespace
{
// A section of both channels side by side, with the same operations in the same order as
// Biquad::process, so every lane rounds exactly as the scalar form does.
struct SectionPair
{
    DoublePair b0, b1, b2, a1, a2;
    DoublePair s1, s2;

    SectionPair (const Biquad& l, const Biquad& r) noexcept
        : b0 (DoublePair::of (l.b0, r.b0)), b1 (DoublePair::of (l.b1, r.b1)), b2 (DoublePair::of (l.b2, r.b2)),
          a1 (DoublePair::of (l.a1, r.a1)), a2 (DoublePair::of (l.a2, r.a2)),
          s1 (DoublePair::of (l.s1, r.s1)), s2 (DoublePair::of (l.s2, r.s2))
    {
    }

    void storeStates (Biquad& l, Biquad& r) const noexcept
    {
        s1.storeTo (l.s1, r.s1);
        s2.storeTo (l.s2, r.s2);
    }

    // SameOuter: b2 equals b0 bit for bit (as every crossover section has it), so b2 x x is b0 x x.
    template <bool SameOuter>
    DoublePair process (DoublePair x) noexcept
    {
        const DoublePair b0x = b0 * x;
        const DoublePair y = b0x + s1;
        s1 = (b1 * x - a1 * y) + s2;
        s2 = (SameOuter ? b0x : b2 * x) - a2 * y;
        return y;
    }

    bool sameOuter() const noexcept { return b0.equals (b2); }
};

// Two sections in cascade, single precision between them.
template <bool SameOuter>
inline FloatPair cascade (SectionPair& first, SectionPair& second, DoublePair x) noexcept
{
    return second.process<SameOuter> (DoublePair::widen (first.process<SameOuter> (x).narrow())).narrow();
}

// One crossover of both channels over a run: the low-pass and high-pass cascades of the same
// input; the two outputs go to `lowOut` and `highOut`, or, with `Sum`, their sum in single
// precision goes to `sumOut`.
template <bool Sum, bool SameOuter>
void crossoverRunWith (SectionPair& lp1, SectionPair& lp2, SectionPair& hp1, SectionPair& hp2, const float (*in)[2],
                       int n, float (*lowOut)[2], float (*highOut)[2], float (*sumOut)[2]) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const DoublePair x = DoublePair::widen (FloatPair::load (in[k]));
        const FloatPair lo = cascade<SameOuter> (lp1, lp2, x);
        const FloatPair hi = cascade<SameOuter> (hp1, hp2, x);
        if constexpr (Sum)
        {
            (lo + hi).store (sumOut[k]);
        }
        else
        {
            lo.store (lowOut[k]);
            hi.store (highOut[k]);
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
            ((FloatPair::load (low[k]) + FloatPair::load (mid[k])) + FloatPair::load (high[k])).store (mixDry[k]);
    }
}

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
