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

// A cutoff that falls through a tone turns the all-pass's phase there by a full turn; done faster than
// the tone's period, the bands' sum rides up by several dB. So a cutoff moves at most about one octave
// per period of itself: 1 / g, which is rate / (pi f) at low f, changes by ln 2 / pi per sample and
// takes 3000 -> 30 Hz in 48 ms. Short moves take minSamples; none takes more than a second.
int glideSamples (double fromG, double toG, double rate, int minSamples) noexcept
{
    const double samplesPerUnitOfInverseG = pi / 0.69314718055994530942;
    const double n = samplesPerUnitOfInverseG * std::fabs (1.0 / toG - 1.0 / fromG);
    return static_cast<int> (std::lround (std::clamp (n, static_cast<double> (minSamples), std::max (rate, 1.0))));
}
} // namespace

void CrossoverCutoff::update (double key, double freq, double rate, int minGlideSamples) noexcept
{
    if (key == keyFreq && rate == keyRate)
        return;

    if (rate > 0.0 && freq > 0.0)
    {
        const double k = std::tan (pi * freq / rate);
        targetG = k;
        targetR = sqrt2 + k;
        targetH = 1.0 / (1.0 + sqrt2 * k + k * k);
        // States made at another rate are cleared by the prepare that brought it.
        if (rate == keyRate && g > 0.0 && minGlideSamples > 1 && k != g)
        {
            const int n = glideSamples (g, k, rate, minGlideSamples);
            inverseG = 1.0 / g;
            inverseStep = (1.0 / k - inverseG) / n;
            glideLeft = n;
        }
        else
        {
            finishGlide();
        }
    }

    keyFreq = key;
    keyRate = rate;
}

void CrossoverCutoff::step() noexcept
{
    if (--glideLeft > 0)
    {
        inverseG += inverseStep;
        g = 1.0 / inverseG;
        r = sqrt2 + g;
        h = 1.0 / (1.0 + sqrt2 * g + g * g);
    }
    else
    {
        finishGlide();
    }
}

void CrossoverCutoff::finishGlide() noexcept
{
    g = targetG;
    r = targetR;
    h = targetH;
    inverseStep = 0.0;
    glideLeft = 0;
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
    const int minGlide = std::max (1, static_cast<int> (std::lround (minGlideSeconds * sampleRate)));
    lowCutoff.update (f.keyLow, f.fLow, sampleRate, minGlide);
    highCutoff.update (f.keyHigh, f.fHigh, sampleRate, minGlide);
}

namespace
{
struct PairCoefficients
{
    DoublePair g, r, h;

    explicit PairCoefficients (const CrossoverCutoff& c) noexcept
        : g (DoublePair::both (c.g)), r (DoublePair::both (c.r)), h (DoublePair::both (c.h))
    {
    }
};

// A stage of both channels side by side. Every lane takes the operations of the one-channel form in
// the same order, so both give the same bits.
struct SvfPair
{
    DoublePair s1, s2;

    SvfPair (const SvfStage& l, const SvfStage& r) noexcept
        : s1 (DoublePair::of (l.s1, r.s1)), s2 (DoublePair::of (l.s2, r.s2))
    {
    }

    void storeTo (SvfStage& l, SvfStage& r) const noexcept
    {
        s1.storeTo (l.s1, r.s1);
        s2.storeTo (l.s2, r.s2);
    }

    // Returns the low-pass output; the band-pass and high-pass outputs go to `band` and `high`.
    DoublePair process (DoublePair x, const PairCoefficients& c, DoublePair& band, DoublePair& high) noexcept
    {
        high = (x - c.r * s1 - s2) * c.h;
        const DoublePair gHigh = c.g * high;
        band = gHigh + s1;
        s1 = gHigh + band;
        const DoublePair gBand = c.g * band;
        const DoublePair low = gBand + s2;
        s2 = gBand + low;
        return low;
    }

    // The Butterworth all-pass of the stage's input: low - sqrt2 x band + high.
    DoublePair allpass (DoublePair x, const PairCoefficients& c) noexcept
    {
        DoublePair band, high;
        const DoublePair low = process (x, c, band, high);
        return low - DoublePair::both (sqrt2) * band + high;
    }
};

struct CrossoverPair
{
    SvfPair first, second;

    explicit CrossoverPair (const Crossover (&c)[2]) noexcept
        : first (c[0].first, c[1].first), second (c[0].second, c[1].second)
    {
    }

    void storeTo (Crossover (&c)[2]) const noexcept
    {
        first.storeTo (c[0].first, c[1].first);
        second.storeTo (c[0].second, c[1].second);
    }

    // LP4 of x into `low` and HP4 into `high`.
    void process (DoublePair x, const PairCoefficients& c, DoublePair& low, DoublePair& high) noexcept
    {
        DoublePair band, highPass, unusedBand, unusedHigh;
        const DoublePair lowPass = first.process (x, c, band, highPass);
        const DoublePair allpass = lowPass - DoublePair::both (sqrt2) * band + highPass;
        low = second.process (lowPass, c, unusedBand, unusedHigh);
        high = allpass - low;
    }
};

// The split over n samples; with Gliding each cutoff that still glides steps once per sample.
template <bool Gliding>
void splitRun (BandSplit& s, const float (*dry)[2], int n, float (*lowOut)[2], float (*midOut)[2],
               float (*highOut)[2], float (*mixDry)[2]) noexcept
{
    CrossoverPair splitLow (s.splitLow), splitHigh (s.splitHigh);
    SvfPair lowAllpass (s.lowAllpass[0], s.lowAllpass[1]);
    PairCoefficients lowC (s.lowCutoff), highC (s.highCutoff);
    for (int k = 0; k < n; ++k)
    {
        if constexpr (Gliding)
        {
            for (auto [cutoff, c] : { std::pair { &s.lowCutoff, &lowC }, std::pair { &s.highCutoff, &highC } })
                if (cutoff->glideLeft > 0)
                {
                    cutoff->step();
                    *c = PairCoefficients (*cutoff);
                }
        }
        DoublePair lowA, highA, mid, high;
        splitLow.process (DoublePair::widen (FloatPair::load (dry[k])), lowC, lowA, highA);
        splitHigh.process (highA, highC, mid, high);
        const FloatPair l = lowAllpass.allpass (lowA, highC).narrow();
        const FloatPair m = mid.narrow(), h = high.narrow();
        l.store (lowOut[k]);
        m.store (midOut[k]);
        h.store (highOut[k]);
        ((l + m) + h).store (mixDry[k]);
    }
    splitLow.storeTo (s.splitLow);
    splitHigh.storeTo (s.splitHigh);
    lowAllpass.storeTo (s.lowAllpass[0], s.lowAllpass[1]);
}
} // namespace

void BandSplit::processRun (const float (*dry)[2], int n, float (*low)[2], float (*mid)[2], float (*high)[2],
                            float (*mixDry)[2]) noexcept
{
    for (int done = 0; done < n;)
    {
        const int gliding = std::max (lowCutoff.glideLeft, highCutoff.glideLeft);
        const int m = gliding > 0 ? std::min (gliding, n - done) : n - done;
        if (gliding > 0)
            splitRun<true> (*this, dry + done, m, low + done, mid + done, high + done, mixDry + done);
        else
            splitRun<false> (*this, dry + done, m, low + done, mid + done, high + done, mixDry + done);
        done += m;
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
    lowCutoff.finishGlide();
    highCutoff.finishGlide();
}
} // namespace vs
