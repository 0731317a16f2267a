#include "Crossover.h"
#include <algorithm>
#include <cmath>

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

void BandSplit::updateCoefficients (float xLow, float xHigh, double sampleRate) noexcept
{
    const auto f = crossoverFrequencies (xLow, xHigh, sampleRate);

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
