/*
 * Tests the ring modulation stage one sample at a time: the carrier made from the sidechain, the
 * amount per band, the tone low-pass and the smoothing of amounts. A test that processes audio
 * calls reset, then beginBlock with the settings, then carrier once per sample, followed by band
 * for the bands it wants processed. RingSample makes those per-sample calls on the ring it refers
 * to, and the tests then read the ring's state directly. Most set the smoothing coefficients to 0
 * so that amounts reach their targets in one sample.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include "engine/Ring.h"
#include "support/OneSample.h"

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr float fullDepth[4] = { 1.0f, 1.0f, 1.0f, 1.0f };

// Taking depth as a reference to an array of four makes the compiler refuse any other length,
// which the copy of four values relies on.
vs::RingParams settings (bool on, int carrier, float env, float bias, const float (&depth)[4], float tone)
{
    vs::RingParams p { on, carrier, env, bias, {}, tone };
    std::copy (depth, depth + 4, p.depth);
    return p;
}

// A ring stage prepared at 48 kHz with smoothing that jumps, so amounts equal their targets.
vs::Ring makeRing (bool on, int carrier, float env, float bias, float tone = 20000.0f)
{
    vs::Ring ring;
    ring.reset (rate);
    ring.beginBlock (settings (on, carrier, env, bias, fullDepth, tone), rate);
    // Has to follow reset, which sets the coefficients for a 1 ms glide. At 0 nothing of the old
    // value is kept, so the amount equals its target after one sample.
    for (auto& s : ring.ringSmoothers)
        s.downCoef = s.upCoef = 0.0f;
    return ring;
}
} // namespace

struct SilentCase
{
    int carrier;
    float bias;
    float expectedGain; // what the band is multiplied by at full amount
};

// GoogleTest finds this overload through the parameter's type and uses it to print the case, so it
// belongs in the struct's own namespace.
void PrintTo (const SilentCase& c, std::ostream* os)
{
    *os << "carrier" << c.carrier << "_bias" << c.bias;
}

class RingSilentSidechainTest : public ::testing::TestWithParam<SilentCase> {};

TEST_P (RingSilentSidechainTest, BandTimesModulator)
{
    const auto& c = GetParam();
    // Envelope follow 0 and full depth give an amount of 1, so the output is the input times the
    // modulator with no dry part left.
    auto ring = makeRing (true, c.carrier, 0.0f, c.bias);
    vstest::RingSample one { ring };
    const float m = one.carrier (0.0f);
    EXPECT_FLOAT_EQ (m, c.expectedGain);

    float left = 0.8f, right = -0.4f;
    // Works in place on both channels: with a modulator of 0.5, 0.8 becomes 0.4 and -0.4 becomes
    // -0.2.
    one.band (0, 0.0f, left, right);
    EXPECT_FLOAT_EQ (left, 0.8f * c.expectedGain);
    EXPECT_FLOAT_EQ (right, -0.4f * c.expectedGain);
    EXPECT_FLOAT_EQ (ring.ringNow, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Ring, RingSilentSidechainTest, ::testing::Values (
    SilentCase { 0, 0.0f, 0.0f },  // "Sidechain": c = 0, band replaced by silence
    SilentCase { 1, 0.0f, 1.0f },  // "SC Rectified": c = 1, band passes
    SilentCase { 0, 1.0f, 0.5f },  // bias 100 %: carrier moved into 0..1, band halved
    SilentCase { 1, 1.0f, 1.0f }));

TEST (RingCarrier, FollowerNormalisesAndRectifiedCarrierVanishesAtPeaks)
{
    auto ring = makeRing (true, 1, 0.0f, 0.0f);
    vstest::RingSample one { ring };
    // The peak rises to the input at once, so a new peak is divided by itself: 1 - 1 / 1 = 0.
    EXPECT_FLOAT_EQ (one.carrier (1.0f), 0.0f); // full-scale peak: m = 0
    EXPECT_FLOAT_EQ (ring.carrierPeak, 1.0f);

    // The follower then decays with 50 ms: the carrier comes back.
    const float next = one.carrier (0.5f);
    EXPECT_FLOAT_EQ (ring.carrierPeak, ring.carrierDecay);
    // 0.5 lies below the decayed peak, so the peak is not raised again and the modulator is 1 -
    // 0.5 / 0.99958, about 0.4998.
    EXPECT_FLOAT_EQ (next, 1.0f - 0.5f / ring.carrierDecay);
    // 50 ms at 48 kHz is 2400 samples, and exp(-1 / 2400) is 0.99958342.
    EXPECT_NEAR (ring.carrierDecay, 0.99958342f, 1e-7f);
}

TEST (RingCarrier, QuietSidechainIsNotBroughtToFullScale)
{
    auto ring = makeRing (true, 0, 0.0f, 0.0f);
    vstest::RingSample one { ring };
    // The divisor does not go below 0.02, so a faint sidechain gives a faint carrier. Dividing by
    // its own peak of 0.01 would give 1.
    EXPECT_FLOAT_EQ (one.carrier (0.01f), 0.5f);   // 0.01 / 0.02
    EXPECT_FLOAT_EQ (one.carrier (-0.005f), -0.25f);
}

TEST (RingCarrier, NonFiniteSidechainLeavesTheFollowerUsable)
{
    auto ring = makeRing (true, 0, 0.0f, 0.0f);
    vstest::RingSample one { ring };
    one.carrier (0.5f);
    // Infinity yields a full carrier and NaN a silent one. Neither enters the peak, which just
    // decays from 0.5; a stored infinity or NaN would spoil the samples after it.
    EXPECT_FLOAT_EQ (one.carrier (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_FLOAT_EQ (one.carrier (std::nanf ("")), 0.0f);
    EXPECT_TRUE (std::isfinite (ring.carrierPeak));
    EXPECT_LT (ring.carrierPeak, 0.5f);
}

TEST (RingCarrier, OffHoldsTheFollowerAndZeroesEveryProcessedAmount)
{
    auto ring = makeRing (true, 0, 0.0f, 0.0f);
    vstest::RingSample one { ring };
    one.carrier (0.3f);
    float l = 1.0f, r = 1.0f;
    one.band (2, 0.0f, l, r);
    one.band (3, 0.0f, l, r);
    ASSERT_FLOAT_EQ (ring.ringSmoothers[2].value, 1.0f);

    // Off: the frame runs neither the carrier nor the bands, and holds each processed band at 0.
    ring.beginBlock (settings (false, 0, 0.0f, 0.0f, fullDepth, 20000.0f), rate);
    ring.holdOff (2);
    EXPECT_EQ (ring.ringSmoothers[2].value, 0.0f);
    EXPECT_EQ (ring.ringSmoothers[3].value, 1.0f);   // not processed: untouched
    EXPECT_EQ (ring.ringNow, 0.0f);
    // Exactly 0.3, with no decay, because the follower moves only when carrier runs.
    EXPECT_FLOAT_EQ (ring.carrierPeak, 0.3f);
}

TEST (RingAmount, EnvelopeFollowAndDepthSetTheTarget)
{
    // The target is the band's depth, scaled by the curve value as far as envelope follow asks.
    // Band 2 at full follow gives 0.5 * 0.6 = 0.3; band 1 at no follow gives its plain 0.25
    // although the curve is at 0.
    const float depth[4] = { 1.0f, 0.25f, 0.5f, 1.0f };
    vs::Ring ring;
    vstest::RingSample one { ring };
    ring.reset (rate);
    for (auto& s : ring.ringSmoothers)
        s.downCoef = s.upCoef = 0.0f;

    ring.beginBlock (settings (true, 1, 1.0f, 0.0f, depth, 20000.0f), rate); // follow the curve fully
    one.carrier (0.0f);
    float l = 1.0f, r = 1.0f;
    one.band (2, 0.0f, l, r); // idle or counting down: curve value 0
    EXPECT_EQ (ring.ringSmoothers[2].value, 0.0f);
    one.band (2, 0.6f, l, r);
    EXPECT_FLOAT_EQ (ring.ringSmoothers[2].value, 0.3f);

    ring.beginBlock (settings (true, 1, 0.0f, 0.0f, depth, 20000.0f), rate); // env follow 0 %: the depth
    one.carrier (0.0f);
    one.band (1, 0.0f, l, r);
    EXPECT_FLOAT_EQ (ring.ringSmoothers[1].value, 0.25f);
}

TEST (RingAmount, RingNowIsTheLargestProcessedAmount)
{
    // Band 2 has a larger depth than bands 1 and 3 but is never processed, so 0.9 must not show up
    // in ringNow.
    const float depth[4] = { 1.0f, 0.2f, 0.9f, 0.4f };
    vs::Ring ring;
    vstest::RingSample one { ring };
    ring.reset (rate);
    for (auto& s : ring.ringSmoothers)
        s.downCoef = s.upCoef = 0.0f;
    ring.beginBlock (settings (true, 1, 0.0f, 0.0f, depth, 20000.0f), rate);
    one.carrier (0.0f);
    float l = 0.0f, r = 0.0f;
    one.band (1, 0.0f, l, r);
    one.band (3, 0.0f, l, r);
    EXPECT_FLOAT_EQ (ring.ringNow, 0.4f);
    EXPECT_EQ (ring.ringSmoothers[2].value, 0.0f); // not processed: untouched

    // carrier clears ringNow, so it has to run before the bands of a sample; band then raises it
    // to the largest amount so far.
    one.carrier (0.0f); // a new sample starts from 0
    EXPECT_EQ (ring.ringNow, 0.0f);
}

struct ToneCase
{
    float tone;
    double sampleRate;
    bool bypass;
    double coef;
};

void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.tone << "Hz_at_" << c.sampleRate;
}

class RingToneTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P (RingToneTest, BypassThresholdAndCoefficient)
{
    const auto& c = GetParam();
    vs::Ring ring;
    // Needs no reset: the bypass flag and the coefficient come from the settings and the sample
    // rate alone.
    ring.beginBlock (settings (true, 0, 0.0f, 0.0f, fullDepth, c.tone), c.sampleRate);
    EXPECT_EQ (ring.toneBypass, c.bypass);
    EXPECT_NEAR (ring.toneCoef, c.coef, 1e-4);
}

// Bypass begins at 19999 Hz, and the coefficient is worked out even then. The cutoff is limited to
// 0.45 of the sample rate: 19998 Hz fits at 48 kHz, where the limit is 21600 Hz, but becomes 14400
// Hz at 32 kHz. For 2000 Hz at 48 kHz, 1 - exp(-2 pi / 24) is 0.2303.
INSTANTIATE_TEST_SUITE_P (Ring, RingToneTest, ::testing::Values (
    ToneCase { 20000.0f, 48000.0, true, 1.0 - std::exp (-2.0 * pi * 20000.0 / 48000.0) },
    ToneCase { 19999.0f, 48000.0, true, 1.0 - std::exp (-2.0 * pi * 19999.0 / 48000.0) },
    ToneCase { 19998.0f, 48000.0, false, 1.0 - std::exp (-2.0 * pi * 19998.0 / 48000.0) },
    ToneCase { 2000.0f, 48000.0, false, 0.2303 },
    ToneCase { 19998.0f, 32000.0, false, 1.0 - std::exp (-2.0 * pi * 0.45) })); // 14400 Hz

TEST (RingTone, LowPassFiltersTheRingedSignalOnlyWhenActive)
{
    auto ring = makeRing (true, 1, 0.0f, 0.0f, 2000.0f);
    vstest::RingSample one { ring };
    one.carrier (0.0f); // m = 1: ringed = sample
    float l = 1.0f, r = 1.0f;
    one.band (0, 0.0f, l, r);
    // From a state of 0, the one-pole filter's first output for an input of 1 is the coefficient
    // itself, about 0.23.
    EXPECT_FLOAT_EQ (l, ring.toneCoef);
    EXPECT_FLOAT_EQ (ring.toneState[0][1], ring.toneCoef);

    // Bypassed: the state holds its value and the band passes.
    const float held = ring.toneState[0][0];
    ring.beginBlock (settings (true, 1, 0.0f, 0.0f, fullDepth, 19999.0f), rate);
    one.carrier (0.0f);
    l = r = 1.0f;
    one.band (0, 0.0f, l, r);
    EXPECT_FLOAT_EQ (l, 1.0f);
    EXPECT_EQ (ring.toneState[0][0], held);
}

struct SmoothCase
{
    float smoothMs;
    double sampleRate;
    double coef;
};

void PrintTo (const SmoothCase& c, std::ostream* os)
{
    *os << c.smoothMs << "ms_at_" << c.sampleRate;
}

class RingSmoothingTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P (RingSmoothingTest, NeverFasterThanHalfAMillisecond)
{
    const auto& c = GetParam();
    vs::Ring ring;
    // Sets both directions of each smoother to the same time, so amounts rise and fall alike.
    ring.setSmoothing (c.smoothMs, c.sampleRate);
    for (const auto& s : ring.ringSmoothers)
    {
        EXPECT_NEAR (s.downCoef, c.coef, 1e-5);
        EXPECT_EQ (s.downCoef, s.upCoef);
    }
}

INSTANTIATE_TEST_SUITE_P (Ring, RingSmoothingTest, ::testing::Values (
    SmoothCase { 1.25f, 48000.0, 0.98347 },
    SmoothCase { 0.0f, 48000.0, std::exp (-1.0 / 24.0) },
    SmoothCase { 0.2f, 48000.0, std::exp (-1.0 / 24.0) },
    SmoothCase { 20.0f, 48000.0, std::exp (-1.0 / 960.0) }));

TEST (RingSmoothing, PrepareZeroesAmountsWithAOneMillisecondGlide)
{
    vs::Ring ring;
    vstest::RingSample one { ring };
    // A newly built ring starts with its amounts at 1, so the zeros checked below can only come
    // from reset.
    EXPECT_EQ (ring.ringSmoothers[0].value, 1.0f);
    // Non-zero values put in by hand, so that the test sees reset clear them.
    ring.toneState[3][1] = 0.5f;
    ring.carrierPeak = 0.7f;
    ring.reset (rate);
    for (const auto& s : ring.ringSmoothers)
    {
        EXPECT_EQ (s.value, 0.0f);
        EXPECT_NEAR (s.upCoef, std::exp (-1.0 / 48.0), 1e-6);
    }
    EXPECT_EQ (ring.toneState[3][1], 0.0f);
    EXPECT_EQ (ring.carrierPeak, 0.0f);

    // Ring switched on fades in with the glide rather than jumping.
    ring.beginBlock (settings (true, 1, 0.0f, 0.0f, fullDepth, 20000.0f), rate);
    one.carrier (0.0f);
    float l = 1.0f, r = 1.0f;
    one.band (0, 0.0f, l, r);
    // The coefficients are left as reset set them here. 1 ms is 48 samples, so the first step from
    // 0 towards 1 is only about 0.0206.
    EXPECT_NEAR (ring.ringNow, 1.0 - std::exp (-1.0 / 48.0), 1e-6);
}
