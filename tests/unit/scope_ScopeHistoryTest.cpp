/*
 * Feeds the scope's history one sample at a time and checks which of its 4096 columns each sample
 * lands in and what a finished column holds. beginBlock settles where the position comes from, a
 * free-running counter or the host's bar phase, and the samples stepped after it move it on.
 * Values gather in state while samples stay in one column; the first sample of another column
 * writes them to the arrays. A test that reads a column must therefore step past its end first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include "engine/ScopeHistory.h"
#include "support/OneSample.h"

namespace
{
// The history is 80 kB; keep it off the stack.
struct ScopeFixture : ::testing::Test
{
    std::unique_ptr<vs::ScopeHistory> scope = std::make_unique<vs::ScopeHistory>();
    bool hitLanded = false;

    // The bar becomes beatsPerBar * 60 / bpm * rate samples long: 4 * 0.5 s * 48000 = 96000 at 120
    // bpm. A repeated call keeps the counter where it is.
    void freeRunning (double bpm, double beatsPerBar, double rate)
    {
        scope->beginBlock (false, 0.0, 0.0, beatsPerBar, bpm, rate);
    }

    // hitLanded goes in by reference and is cleared once a sample has recorded it, so a test sets
    // it just before the step that should hear it.
    void steps (int n, float out = 0.0f, float sc = 0.0f, float gain = 1.0f, bool duckOn = true, float ring = 0.0f)
    {
        for (int i = 0; i < n; ++i)
            vstest::columnOne (*scope, out, sc, gain, duckOn, ring, hitLanded);
    }
};
} // namespace

TEST_F (ScopeFixture, FreeRunningBarOf96000SamplesAt120Bpm)
{
    freeRunning (120.0, 4.0, 48000.0);
    EXPECT_EQ (scope->block.barSamples, 96000);

    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 0);
    steps (23); // counters 1..23 still column 0 (a column spans 23.4375 samples)
    EXPECT_EQ (scope->state.lastColumn, 0);
    EXPECT_EQ (scope->scopeWriteColumn, 0);
    // Counter 24 gives 24 * 4096 / 96000 = 1.02, the first sample of column 1, and its arrival
    // stores column 0.
    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 1);
    EXPECT_EQ (scope->scopeWriteColumn, 0);

    steps (95998 - 24); // counters 25..95998
    steps (1);          // counter 95999
    EXPECT_EQ (scope->state.lastColumn, 4095);
    EXPECT_EQ (scope->state.scopeCounter, 0);
    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 0);
    EXPECT_EQ (scope->scopeWriteColumn, 4095);
}

TEST_F (ScopeFixture, LongBarAtHighRateComputesItsColumnIn64Bits)
{
    // 4/4 at 40 bpm and 192 kHz: 1 152 000 samples, counter x 4096 exceeds 32 bits.
    freeRunning (40.0, 4.0, 192000.0);
    ASSERT_EQ (scope->block.barSamples, 1152000);
    EXPECT_EQ (vs::ScopeHistory::freeRunningColumn (600000, 1152000), 2133);
    EXPECT_EQ (vs::ScopeHistory::freeRunningColumn (1151999, 1152000), 4095);

    // 1000000 * 4096 is 4.096e9, beyond a signed 32-bit int; divided by 1152000 it is 3555.6, cut
    // to 3555.
    scope->state.scopeCounter = 1000000;
    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 3555);
}

TEST_F (ScopeFixture, BarLengthsBeyondTheCounterRangeStayBounded)
{
    // 6e16 samples to the bar, held at the largest int32. From the bar's last sample the first
    // step wraps the counter to 0 and the second leaves it at 1.
    freeRunning (1.0, 1.0e9, 1.0e6);
    EXPECT_EQ (scope->block.barSamples, std::numeric_limits<std::int32_t>::max());
    scope->state.scopeCounter = std::numeric_limits<std::int32_t>::max() - 1;
    steps (2);
    EXPECT_EQ (scope->state.lastColumn, 0);
    EXPECT_EQ (scope->state.scopeCounter, 1);

    // No rate yet, or a bar shorter than two samples: one-sample bar, column 0.
    freeRunning (120.0, 4.0, 0.0);
    EXPECT_EQ (scope->block.barSamples, 1);
    steps (3);
    EXPECT_EQ (scope->state.lastColumn, 0);
    EXPECT_EQ (scope->state.scopeCounter, 0);
}

TEST_F (ScopeFixture, ShorterBarWrapsACounterThatIsAlreadyPastIt)
{
    freeRunning (60.0, 4.0, 48000.0); // 192000 samples
    scope->state.scopeCounter = 150000;
    // Unbounded, counter 150000 in a bar of 96000 gives column 6400, outside the arrays; the
    // sample is held in column 4095 and the counter starts over.
    freeRunning (120.0, 4.0, 48000.0); // now 96000
    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 4095);
    EXPECT_EQ (scope->state.scopeCounter, 0);
}

struct BarPhaseCase
{
    // In quarter notes. The column is the fractional part of (ppq - barStart) / beatsPerBar, times
    // 4096 and cut: 2 / 3 * 4096 = 2730.67 gives 2730.
    double ppq, barStart, beatsPerBar;
    int firstColumn;
};

void PrintTo (const BarPhaseCase& c, std::ostream* os)
{
    *os << "ppq" << c.ppq << "_start" << c.barStart << "_bpb" << c.beatsPerBar;
}

class ScopeBarPhaseTest : public ::testing::TestWithParam<BarPhaseCase> {};

TEST_P (ScopeBarPhaseTest, FirstColumnFollowsTheHostPosition)
{
    const auto& c = GetParam();
    auto scope = std::make_unique<vs::ScopeHistory>();
    scope->beginBlock (true, c.ppq, c.barStart, c.beatsPerBar, 120.0, 48000.0);
    const int counter = scope->state.scopeCounter;
    bool hit = false;
    vstest::columnOne (*scope, 0.0f, 0.0f, 1.0f, true, 0.0f, hit);
    EXPECT_EQ (scope->state.lastColumn, c.firstColumn);
    EXPECT_EQ (scope->state.scopeCounter, counter); // the free-running counter stands still
}

INSTANTIATE_TEST_SUITE_P (Scope, ScopeBarPhaseTest, ::testing::Values (
    BarPhaseCase { 6.5, 4.0, 4.0, 2560 },  // bar phase 0.625
    BarPhaseCase { 6.5, 0.0, 4.0, 2560 },  // no bar start: counted from quarter note 0
    BarPhaseCase { 4.0, 4.0, 4.0, 0 },
    BarPhaseCase { -1.0, 0.0, 4.0, 3072 }, // negative remainder wraps into the bar
    BarPhaseCase { 2.0, 0.0, 3.0, 2730 },  // 6/8
    BarPhaseCase { std::numeric_limits<double>::quiet_NaN(), 0.0, 4.0, 0 }));

TEST_F (ScopeFixture, BarPhaseAdvancesOneBarPerBarLength)
{
    scope->beginBlock (true, 0.0, 0.0, 4.0, 120.0, 48000.0);
    EXPECT_DOUBLE_EQ (scope->block.barPhaseStep, 1.0 / 96000.0);
    // The last of these samples sits at phase 47999 / 96000, just short of the middle, hence 2047
    // and not 2048. The next 48001 end on phase 1, which wraps to 0.
    steps (48000);
    EXPECT_EQ (scope->state.lastColumn, 2047);
    steps (48001);
    EXPECT_EQ (scope->state.lastColumn, 0); // wrapped
}

TEST_F (ScopeFixture, CompletedColumnHoldsItsPeaksGainAndRing)
{
    freeRunning (120.0, 4.0, 48000.0);
    // The largest output value is negative and the largest sidechain value comes second, so a peak
    // that minded the sign or kept the first sample would fail. With the 22 that follow, these
    // samples fill column 0.
    steps (1, -0.7f, 0.2f, 0.9f, true, 0.1f);
    steps (1, 0.3f, -0.6f, 0.4f, true, 0.5f);
    steps (22, 0.0f, 0.0f, 1.0f, true, 0.0f);
    ASSERT_EQ (scope->state.lastColumn, 0);
    steps (1, 0.05f, 0.0f, 0.8f, false, 0.2f); // column 1, ducking off: gain 1 recorded

    EXPECT_FLOAT_EQ (scope->scopeOutPeak[0], 0.7f);
    EXPECT_FLOAT_EQ (scope->scopeScPeak[0], 0.6f);
    EXPECT_FLOAT_EQ (scope->scopeMinGain[0], 0.4f);
    EXPECT_FLOAT_EQ (scope->scopeRingMax[0], 0.5f);
    EXPECT_EQ (scope->scopeHit[0], 0);

    // The column being gathered is never in the arrays.
    EXPECT_EQ (scope->scopeOutPeak[1], 0.0f);
    EXPECT_FLOAT_EQ (scope->state.colOutPeak, 0.05f);
    EXPECT_FLOAT_EQ (scope->state.colMinGain, 1.0f);
    EXPECT_FLOAT_EQ (scope->state.colRingMax, 0.2f);
}

TEST_F (ScopeFixture, HitOnAColumnBoundaryIsMarkedOnThePreviousColumn)
{
    freeRunning (120.0, 4.0, 48000.0);
    steps (24); // column 0 complete up to its last sample
    hitLanded = true; // heard on the sample that starts column 1
    steps (1);
    EXPECT_EQ (scope->scopeHit[0], 1);
    EXPECT_FALSE (hitLanded);

    // Column 1 covers counters 24 to 46, so counter 47 stores it.
    steps (24); // column 1 stored without a hit
    EXPECT_EQ (scope->scopeWriteColumn, 1);
    EXPECT_EQ (scope->scopeHit[1], 0);
}

TEST_F (ScopeFixture, JumpStoresOnlyTheGatheredColumn)
{
    freeRunning (120.0, 4.0, 48000.0);
    // A marker in a column the jump passes over: 3.9 / 4 lands in column 3993, and filling the gap
    // up to there would overwrite it.
    scope->scopeMinGain[2000] = 0.25f;
    scope->beginBlock (true, 0.0, 0.0, 4.0, 120.0, 48000.0);
    steps (1, 0.9f);
    scope->beginBlock (true, 3.9, 0.0, 4.0, 120.0, 48000.0); // locate
    steps (1);
    EXPECT_EQ (scope->scopeWriteColumn, 0);
    EXPECT_FLOAT_EQ (scope->scopeOutPeak[0], 0.9f);
    EXPECT_FLOAT_EQ (scope->scopeMinGain[2000], 0.25f);
}

TEST_F (ScopeFixture, FirstSampleAfterResetOnlySetsTheColumn)
{
    freeRunning (120.0, 4.0, 48000.0);
    steps (100, 0.5f);
    const int written = scope->scopeWriteColumn;
    scope->reset();
    EXPECT_EQ (scope->state.lastColumn, -1);
    EXPECT_EQ (scope->state.scopeCounter, 0);
    EXPECT_FLOAT_EQ (scope->scopeOutPeak[0], 0.5f); // history survives a prepare

    // With lastColumn at -1 no column is being gathered, so the first sample, at phase 0.5, has
    // nothing to store.
    scope->beginBlock (true, 2.0, 0.0, 4.0, 120.0, 48000.0);
    steps (1);
    EXPECT_EQ (scope->state.lastColumn, 2048);
    EXPECT_EQ (scope->scopeWriteColumn, written);
}

TEST_F (ScopeFixture, EmptyBlockLeavesTheHistoryAlone)
{
    freeRunning (120.0, 4.0, 48000.0);
    steps (30, 0.4f);
    const auto counter = scope->state.scopeCounter;
    const auto column = scope->state.lastColumn;
    freeRunning (120.0, 4.0, 48000.0);
    EXPECT_EQ (scope->state.scopeCounter, counter);
    EXPECT_EQ (scope->state.lastColumn, column);
}

TEST_F (ScopeFixture, FullDuckingStoresGainZeroAndDuckingOffStoresOne)
{
    freeRunning (120.0, 4.0, 48000.0);
    // Column 1 ends at counter 46, so the last of the second 24 samples already opens column 2.
    steps (24, 0.0f, 0.0f, 0.0f, true);
    steps (24, 0.0f, 0.0f, 0.0f, false);
    steps (1);
    EXPECT_EQ (scope->scopeMinGain[0], 0.0f);
    EXPECT_EQ (scope->scopeMinGain[1], 1.0f);

    // A NaN gain never replaces the accumulator.
    steps (24, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), true);
    // Column 2 holds counters 47 to 70: two samples at gain 1, then NaN. Comparisons with NaN are
    // false, so the minimum stays 1.
    steps (1);
    EXPECT_EQ (scope->scopeMinGain[2], 1.0f);
}
