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
// the tone's period, the bands' sum rides up by several dB. So below 500 Hz a cutoff moves at most one
// octave per period of itself: 1 / g, which is rate / (pi f) there, changes by ln 2 / pi per sample.
// Above, it moves half an octave per millisecond, the same pace at 500 Hz: faster, the high-pass
// lets a tone above the cutoff ride up in the mid band. 3000 -> 30 Hz takes 50 ms, 16000 -> 1000 Hz 9.5 ms.
constexpr double ln2 = 0.69314718055994530942;
constexpr double inverseStepPerSample = ln2 / pi;
constexpr double octavesPerSecond = 500.0;

// Samples for a part of the glide that covers `distance` at `perSample`; at least one, at most a second.
int partSamples (double distance, double perSample, double rate) noexcept
{
    return distance > 0.0 ? static_cast<int> (std::ceil (std::min (distance / perSample, rate))) : 0;
}
} // namespace

void CrossoverCutoff::update (double key, double freq, double rate) noexcept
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
        if (rate == keyRate && g > 0.0 && k != g)
        {
            // The two parts meet at `bend`, where both paces are equal (about 500 Hz).
            const double lnStep = ln2 * octavesPerSecond / rate;
            const double low = std::min (g, k), high = std::max (g, k);
            const double bend = std::clamp (lnStep / inverseStepPerSample, low, high);
            const int geometric = partSamples (std::log (high / bend), lnStep, rate);
            const int even = partSamples (1.0 / low - 1.0 / bend, inverseStepPerSample, rate);
            falling = k < g;
            const double evenFrom = falling ? bend : g, evenTo = falling ? k : bend;
            ratio = geometric > 0 ? std::pow (falling ? bend / g : k / bend, 1.0 / geometric) : 1.0;
            inverseStep = even > 0 ? (1.0 / evenTo - 1.0 / evenFrom) / even : 0.0;
            glideLeft = geometric + even;
            switchLeft = falling ? even : geometric;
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
        if ((glideLeft >= switchLeft) == falling)
            g *= ratio;
        else
            g = 1.0 / (1.0 / g + inverseStep);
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
    lowCutoff.update (f.keyLow, f.fLow, sampleRate);
    highCutoff.update (f.keyHigh, f.fHigh, sampleRate);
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
