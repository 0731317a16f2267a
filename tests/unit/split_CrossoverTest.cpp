/*
 * Checks the two crossovers that divide a signal into three bands: the frequencies and
 * coefficients they settle on, the level and phase of the bands, and the glide after a change.
 * Tones run through the filters sample by sample, and a least-squares fit on the settled tail
 * reads their amplitude and phase. updateCoefficients sets the target, each sample split moves a
 * running glide on by one step, and reset jumps to its end.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <ostream>
#include <vector>
#include "engine/Crossover.h"
#include "support/OneSample.h"
#include "support/SampleOracles.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

// Least-squares fit of a sinusoid at a known frequency: exact for a steady sine whatever
// the window length.
struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0;
};

// Solves the two normal equations for a * sin + b * cos and turns a and b into amplitude and
// phase. Angles count from sample 0, not from start, so the phases of signals recorded together
// can be compared. y must reach past start: with no samples det is 0.
SineFit fitSine (const std::vector<float>& y, size_t start, double freq, double rate)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = start; n < y.size(); ++n)
    {
        const double w = 2.0 * pi * freq * (double) n / rate;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s; sc += s * c; cc += c * c;
        ys += y[n] * s; yc += y[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return { std::sqrt (a * a + b * b), std::atan2 (b, a) };
}

double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Brings the difference of two atan2 results, up to 2 pi either way, back to within pi. p must be
// finite, or the loops don't end.
double wrapPhase (double p)
{
    while (p > pi) p -= 2.0 * pi;
    while (p < -pi) p += 2.0 * pi;
    return p;
}
} // namespace

struct FrequencyCase
{
    float xLow, xHigh;
    double rate;
    double fLow, fHigh;
};

void PrintTo (const FrequencyCase& c, std::ostream* os)
{
    *os << c.xLow << "_" << c.xHigh << "Hz_at_" << c.rate;
}

class CrossoverFrequencyTest : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P (CrossoverFrequencyTest, ClampsAndSpacing)
{
    const auto& c = GetParam();
    const auto f = vs::crossoverFrequencies (c.xLow, c.xHigh, c.rate);
    EXPECT_DOUBLE_EQ (f.fLow, c.fLow);
    EXPECT_NEAR (f.fHigh, c.fHigh, 1e-9);
}

// The limits come after the spacing: 1 and 2 Hz are already 1.5 x apart and both end at 5 Hz,
// while raising the low one first would push the high one to 7.5.
INSTANTIATE_TEST_SUITE_P (Split, CrossoverFrequencyTest, ::testing::Values (
    FrequencyCase { 120.0f, 3000.0f, 48000.0, 120.0, 3000.0 },     // defaults
    FrequencyCase { 2000.0f, 2500.0f, 48000.0, 2000.0, 3000.0 },   // high at least 1.5 x low
    FrequencyCase { 3000.0f, 1000.0f, 48000.0, 3000.0, 4500.0 },
    FrequencyCase { 120.0f, 16000.0f, 32000.0, 120.0, 15680.0 },   // 0.49 x rate
    FrequencyCase { 120.0f, 16000.0f, 44100.0, 120.0, 16000.0 },
    FrequencyCase { 1.0f, 2.0f, 48000.0, 5.0, 5.0 },               // 5 Hz floor
    FrequencyCase { 20000.0f, 20000.0f, 32000.0, 15680.0, 15680.0 }));

TEST (SplitCrossover, KeysAreTheValuesBeforeClamping)
{
    vs::BandSplit split;
    // The high key has the 1.5 x spacing, 12000 to 18000, but not the rate limit, so the key alone
    // doesn't tell where the filter sits.
    split.updateCoefficients ({ 12000.0f, 1000.0f }, 32000.0);
    EXPECT_EQ (split.lowCutoff.keyFreq, 12000.0);
    EXPECT_EQ (split.highCutoff.keyFreq, 18000.0);
    EXPECT_EQ (split.lowCutoff.keyRate, 32000.0);
    EXPECT_EQ (split.highCutoff.keyRate, 32000.0);
    // The high one clamps to 0.49 x 32000 Hz.
    EXPECT_EQ (split.lowCutoff.g, std::tan (pi * 12000.0 / 32000.0));
    EXPECT_EQ (split.highCutoff.g, std::tan (pi * 15680.0 / 32000.0));
}

TEST (SplitCrossover, SineAtCrossoverSplitsHalfAndHalfInPhase)
{
    const double rate = 48000.0, f = 120.0;
    vs::CrossoverCutoff cutoff;
    cutoff.update (f, f, rate);
    vs::Crossover x;

    std::vector<float> in, low, high, sum;
    for (int n = 0; n < 96000; ++n)
    {
        const float s = (float) std::sin (2.0 * pi * f * n / rate);
        double lowPass, highPass;
        vstest::ReferenceSplit::crossover (x, cutoff, s, lowPass, highPass);
        in.push_back (s);
        low.push_back ((float) lowPass);
        high.push_back ((float) highPass);
        sum.push_back (low.back() + high.back());
    }

    // The first second is left for the filters to settle. Half the amplitude is 20 * log10 (0.5) =
    // -6.0206 dB, and two halves in phase add up to the input again.
    const auto fl = fitSine (low, 48000, f, rate);
    const auto fh = fitSine (high, 48000, f, rate);
    const auto fi = fitSine (in, 48000, f, rate);
    EXPECT_NEAR (toDb (fl.amplitude), -6.0206, 0.01);
    EXPECT_NEAR (toDb (fh.amplitude), -6.0206, 0.01);
    EXPECT_NEAR (wrapPhase (fl.phase - fh.phase), 0.0, 0.001);
    EXPECT_NEAR (fitSine (sum, 48000, f, rate).amplitude, fi.amplitude, 1e-4);
}

struct SweepCase
{
    float xLow, xHigh;
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << c.xLow << "_" << c.xHigh << "Hz";
}

class SplitSumTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P (SplitSumTest, ThreeBandsSumFlatOverASweep)
{
    const double rate = 48000.0;
    vs::BandSplit split;
    split.updateCoefficients ({ GetParam().xLow, GetParam().xHigh }, rate);

    for (double f = 20.0; f < 20000.0; f *= 1.3)
    {
        // Keeps the tail of the previous tone out of this fit; the sweep has 27 tones, the last
        // near 18.3 kHz.
        split.reset();
        std::vector<float> left, right;
        float bands[4][2] {};
        float mixDry[2] {};
        for (int n = 0; n < 72000; ++n)
        {
            const float s = (float) (0.5 * std::sin (2.0 * pi * f * n / rate));
            // The right channel is the left one inverted, so filter state shared between the two
            // would show as a wrong level.
            const float dry[2] = { s, -s };
            vstest::splitOne (split, dry, bands, mixDry);
            // Exact equality relies on this order of float additions; another grouping can differ
            // in the last bit. bands[0] takes no part in the sum.
            EXPECT_EQ (mixDry[0], (bands[1][0] + bands[2][0]) + bands[3][0]);
            left.push_back (mixDry[0]);
            right.push_back (mixDry[1]);
        }
        EXPECT_NEAR (toDb (fitSine (left, 48000, f, rate).amplitude / 0.5), 0.0, 0.01) << f << " Hz";
        EXPECT_NEAR (toDb (fitSine (right, 48000, f, rate).amplitude / 0.5), 0.0, 0.01) << f << " Hz";
    }
}

// 2000 and 2500 are closer than the 1.5 x spacing allows, so that split runs at 2000 and 3000 Hz.
INSTANTIATE_TEST_SUITE_P (Split, SplitSumTest, ::testing::Values (
    SweepCase { 120.0f, 3000.0f },
    SweepCase { 2000.0f, 2500.0f }));

TEST (SplitCrossover, ResetClearsStatesAndEndsTheGlideButKeepsTheKeys)
{
    vs::BandSplit split;
    split.updateCoefficients ({ 120.0f, 3000.0f }, 48000.0);
    float bands[4][2] {};
    float mixDry[2] {};
    const float dry[2] = { 1.0f, 1.0f };
    vstest::splitOne (split, dry, bands, mixDry);
    const double g = split.lowCutoff.g;
    ASSERT_NE (split.splitLow[0].first.s1, 0.0);

    // A frequency change keeps the states running and starts a glide from where the cutoff is: an
    // octave per period of the cutoff takes 120 -> 200 Hz in 4.8 ms.
    split.updateCoefficients ({ 200.0f, 3000.0f }, 48000.0);
    EXPECT_NE (split.splitLow[0].first.s1, 0.0);
    EXPECT_EQ (split.lowCutoff.g, g);
    // An octave per period adds up to (1 / 120 - 1 / 200) / ln 2 = 4.81 ms, or 230.8 samples,
    // rounded up. The high cutoff has not changed, so it doesn't glide.
    EXPECT_EQ (split.lowCutoff.glideLeft, 231);
    EXPECT_EQ (split.highCutoff.glideLeft, 0);

    split.reset();
    EXPECT_EQ (split.splitLow[1].second.s1, 0.0);
    EXPECT_EQ (split.lowAllpass[0].s2, 0.0);
    EXPECT_EQ (split.lowCutoff.glideLeft, 0);
    // reset lands on the glide's target, not on the point it had reached.
    EXPECT_EQ (split.lowCutoff.g, std::tan (pi * 200.0 / 48000.0));
    EXPECT_EQ (split.lowCutoff.keyFreq, 200.0);
    EXPECT_EQ (split.lowCutoff.keyRate, 48000.0);
}

TEST (SplitCrossover, AGlideEndsOnTheFixedSettingsCoefficients)
{
    // Every sample count of a glide, then the cutoff must be exactly where a fresh split puts it.
    vs::BandSplit moving, fixed;
    moving.updateCoefficients ({ 3000.0f, 3000.0f }, 44100.0);
    moving.updateCoefficients ({ 30.0f, 16000.0f }, 44100.0);
    fixed.updateCoefficients ({ 30.0f, 16000.0f }, 44100.0);
    // Half an octave per millisecond down to 500 Hz, then an octave per period of the cutoff: 50 ms
    // for the whole range.
    const int glide = moving.lowCutoff.glideLeft;
    ASSERT_EQ (glide, 2224);
    // The spacing makes the high cutoff start at 4500 Hz, not 3000. The count fits octaves of g:
    // 0.332 to 2.175 is 2.71 octaves, 5.42 ms at half an octave per millisecond, 239.2 samples
    // rounded up.
    ASSERT_EQ (moving.highCutoff.glideLeft, 240);
    double previous = moving.lowCutoff.g;
    for (int n = 0; n < glide; ++n)
    {
        float bands[4][2] {}, mixDry[2] {};
        vstest::splitOne (moving, { 0.25f, -0.25f }, bands, mixDry);
        EXPECT_LT (moving.lowCutoff.g, previous) << n;   // falls at every step, never past the target
        EXPECT_GE (moving.lowCutoff.g, fixed.lowCutoff.g) << n;
        previous = moving.lowCutoff.g;
    }
    // Compared with ==, so the last step must set the target's coefficients and not merely come
    // close. The high cutoff arrived after 240 steps and has to stay put for the remaining 1984.
    for (auto c : { &vs::BandSplit::lowCutoff, &vs::BandSplit::highCutoff })
    {
        EXPECT_EQ ((moving.*c).glideLeft, 0);
        EXPECT_EQ ((moving.*c).g, (fixed.*c).g);
        EXPECT_EQ ((moving.*c).r, (fixed.*c).r);
        EXPECT_EQ ((moving.*c).h, (fixed.*c).h);
    }
}
