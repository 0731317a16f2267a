// The scope's animation clock: trigger pulse, noise level and tape glitches.
#include <cstdlib>
#include "vhs_TestSupport.h"

using namespace vhstest;

// The scope is built with the fixture, before any test body runs, so each test starts from a fresh
// clock and generator.
class VhsTimer : public ScopeTest
{
protected:
    std::unique_ptr<VhsScreen> scope = makeScope();
};

TEST_F (VhsTimer, DoesNothingWhileNotShowing)
{
    scope->setVisible (true); // visible but on no window: not showing
    display().triggerCount = 5;
    display().gainReductionDb = -20.0f;
    for (int i = 0; i < 100; ++i)
        scope->timerCallback();
    EXPECT_EQ (scope->getAnimTime(), 0.0f);
    EXPECT_EQ (scope->getActivity(), 0.0f);
    // 0.15 is the level before any frame; a single frame at -20 dB would have made it 0.6.
    EXPECT_EQ (scope->getNoise(), 0.15f);
    EXPECT_EQ (scope->getGlitch(), -1.0f);
}

TEST_F (VhsTimer, ActivityPulsesOnATriggerAndDecays)
{
    scope->advanceFrame();
    EXPECT_EQ (scope->getActivity(), 0.0f);
    EXPECT_NEAR (scope->getAnimTime(), 1.0f / 30.0f, 1e-7);

    display().triggerCount = 1;
    scope->advanceFrame();
    EXPECT_NEAR (scope->getActivity(), 0.805178f, 1e-6) << "back to 1 before this tick's decay";
    scope->advanceFrame();
    EXPECT_NEAR (scope->getActivity(), 0.805178f * 0.805178f, 1e-6);

    display().triggerCount = 2;
    // The pulse had decayed to about 0.648; a new trigger sets it back to 1 rather than adding to
    // it, which would give about 1.327 here.
    scope->advanceFrame();
    EXPECT_NEAR (scope->getActivity(), 0.805178f, 1e-6);
}

TEST_F (VhsTimer, NoiseFollowsTheGainReduction)
{
    struct Case { float db, noise; };
    // The level rises by 0.025 per dB of reduction from 0.1 and stops at 0.6, so -8 dB gives 0.1 +
    // 0.2 = 0.3. Positive gain and NaN count as no reduction.
    const Case cases[] = {
        { 0.0f, 0.1f }, { -8.0f, 0.3f }, { -20.0f, 0.6f }, { -80.0f, 0.6f }, { 3.0f, 0.1f },
        { std::numeric_limits<float>::quiet_NaN(), 0.1f },
    };
    for (const auto& c : cases)
    {
        display().gainReductionDb = c.db;
        scope->advanceFrame();
        EXPECT_NEAR (scope->getNoise(), c.noise, 1e-6) << c.db;
    }
}

TEST_F (VhsTimer, GlitchStartsFromTheGeneratorAndSweepsUp)
{
    // Reference: the C library's own 48-bit generator from the same seed.
    unsigned short ref[3] = { 0x5eed, 0, 0 };
    // 0.6 is the noise level at the -30 dB set below, which gives a chance of about 0.0133 per
    // tick.
    const float chance = (0.6f * 0.01f + 0.004f) * 4.0f / 3.0f;
    int expectedTick = -1;
    for (int tick = 0; tick < 2000 && expectedTick < 0; ++tick)
    {
        // jrand48 returns signed values; the cast wraps negatives into the upper half, so u / 2^32
        // covers 0 to 1. The scope must draw once per idle tick for expectedTick to match.
        const auto u = static_cast<std::uint32_t> (jrand48 (ref));
        const float r = std::min (static_cast<float> (u * (1.0 / 4294967296.0)), 0.99999988f);
        if (r < chance)
            expectedTick = tick;
    }
    ASSERT_GE (expectedTick, 0);

    display().gainReductionDb = -30.0f;
    for (int tick = 0; tick < expectedTick; ++tick)
    {
        scope->advanceFrame();
        ASSERT_LT (scope->getGlitch(), 0.0f) << tick;
    }
    scope->advanceFrame();
    EXPECT_NEAR (scope->getGlitch(), 1.1f - 0.8f / 30.0f, 1e-5) << "starts at 1.1 and moves on the same tick";

    int ticks = 1;
    while (scope->getGlitch() >= 0.0f && ticks < 100)
    {
        const float before = scope->getGlitch();
        scope->advanceFrame();
        if (scope->getGlitch() >= 0.0f)
        {
            EXPECT_NEAR (before - scope->getGlitch(), 0.8f / 30.0f, 1e-5);
        }
        ++ticks;
    }
    // 1.1 / (0.8 / 30) = 41.25, so the 42nd tick, counting the starting one, takes it below zero.
    EXPECT_EQ (ticks, 42) << "1.1 at 0.8 per second lasts 42 ticks";
}
