/*
 * Checks at which exact samples a tempo grid fires as the host position runs, starts between
 * lines, loops or stops, then repeats the main cases through the whole processor. Most tests turn
 * a sample index into a position in quarter notes, at 24000 samples each, and step the grid once
 * per sample. The grid remembers its last index between steps, so samples must be fed in order and
 * each case needs a fresh grid. The table of note divisions is tested at the end.
 */
#include <gtest/gtest.h>
#include <limits>
#include "engine/MusicTime.h"
#include "engine/TempoGrid.h"
#include "support/ProcessorDriver.h"

namespace
{
constexpr double bps120 = 120.0 / 60.0 / 48000.0;   // quarter notes per sample at 120 bpm, 48 kHz

// Runs the grid over `length` samples of a position given per sample; returns the firing samples.
template <typename PosFn>
std::vector<int> fireSamples (vs::TempoGrid& grid, int length, double rateBeats, PosFn&& posAt)
{
    std::vector<int> fired;
    for (int i = 0; i < length; ++i)
        if (grid.step (posAt (i), rateBeats, bps120))
            fired.push_back (i);
    return fired;
}
} // namespace

TEST (EngineTempoGrid, QuarterNotesFromTheStart)
{
    vs::TempoGrid grid;
    // One sample more than two quarter notes, so that the line at sample 48000 is included.
    const auto fired = fireSamples (grid, 48001, 1.0, [] (int i) { return i * bps120; });
    EXPECT_EQ (fired, (std::vector<int> { 0, 24000, 48000 }));
}

TEST (EngineTempoGrid, StartingBetweenGridLinesWaitsForTheNextOne)
{
    vs::TempoGrid grid;
    const auto fired = fireSamples (grid, 30000, 1.0, [] (int i) { return 0.5 + i * bps120; });
    EXPECT_EQ (fired, (std::vector<int> { 12000 }));
}

TEST (EngineTempoGrid, StartingWithinTwoSamplesOfAGridLineFires)
{
    // The positions lie 1.5 and 2.5 samples past the line at 1.0, one on each side of the limit.
    for (const auto& c : { std::pair<double, bool> { 1.0 + 1.5 * bps120, true }, { 1.0 + 2.5 * bps120, false } })
    {
        vs::TempoGrid grid;
        EXPECT_EQ (grid.step (c.first, 1.0, bps120), c.second) << c.first;
    }
}

TEST (EngineTempoGrid, WholeNotesIgnoreTheBar)
{
    // 1/1 in a 3/4 bar: every 4 quarter notes.
    vs::TempoGrid grid;
    // Bar lines in 3/4 would come every 72000 samples; the grid is given no bar length and keeps
    // to 96000.
    const auto fired = fireSamples (grid, 4 * 96000 + 1, 4.0, [] (int i) { return i * bps120; });
    EXPECT_EQ (fired, (std::vector<int> { 0, 96000, 192000, 288000, 384000 }));
}

TEST (EngineTempoGrid, LoopJumps)
{
    // The host plays from 0 to loopEnd (jumpAt samples), then jumps back to loopStart.
    struct Case { const char* what; double loopStart; int jumpAt; double rate; int length; std::vector<int> fired; };
    // At 1/1 the index is 0 both before and after the jump to 0, so a changed index alone cannot
    // reveal the new pass. In the last case the index falls from 2 to 1 without firing, and the
    // line at 2.0 follows 12000 samples after the jump, at 84000.
    const std::vector<Case> cases {
        { "two bars of quarters, back to 0 from 7.99", 0.0, 191760, 1.0, 191860,
          { 0, 24000, 48000, 72000, 96000, 120000, 144000, 168000, 191760 } },
        { "one-bar loop at 1/1 fires on every pass", 0.0, 96000, 4.0, 96100, { 0, 96000 } },
        { "back to the middle of a beat waits for its grid line", 1.5, 72000, 1.0, 85000, { 0, 24000, 48000, 84000 } },
    };
    for (const auto& c : cases)
    {
        vs::TempoGrid grid;
        const auto fired = fireSamples (grid, c.length, c.rate, [&] (int i)
                                        { return i < c.jumpAt ? i * bps120 : c.loopStart + (i - c.jumpAt) * bps120; });
        EXPECT_EQ (fired, c.fired) << c.what;
    }
}

TEST (EngineTempoGrid, StoppingResynchronises)
{
    vs::TempoGrid grid;
    EXPECT_TRUE (grid.step (0.0, 1.0, bps120));
    grid.stop();
    // The index went from 0 to 5, but the first step after a stop only takes up the new index,
    // because 5.5 is not near a line.
    EXPECT_FALSE (grid.step (5.5, 1.0, bps120));
    EXPECT_EQ (grid.lastTempoIndex, 5);
}

TEST (EngineTempoGrid, AbsurdPositionsGiveIndexZero)
{
    EXPECT_EQ (vs::TempoGrid::indexAt (std::nan (""), 1.0), 0);
    // Far outside the integer range, where a plain conversion would be undefined.
    EXPECT_EQ (vs::TempoGrid::indexAt (1.0e300, 1.0), 0);
    EXPECT_EQ (vs::TempoGrid::indexAt (-1.0e300, 1.0), 0);
    // A position a rounding error short of a line counts as on it.
    EXPECT_EQ (vs::TempoGrid::indexAt (0.999999999999, 1.0), 1);
}

TEST (EngineTempoGrid, ProcessorFiresOnTheHostGridAndAtALoop)
{
    vstest::ProcessorDriver d (48000.0, 500);
    d.set (vs::param::source, 2.0f);
    d.playHead.reportsPosition = true;
    d.playHead.play (120.0, 0.0);
    d.runSilence (48500);   // grid lines at 0, 24000, 48000
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 3);

    // The host loops one bar of 1/1 back to 0: every pass fires.
    d.set (vs::param::rate, 0.0f);
    for (int pass = 0; pass < 3; ++pass)
    {
        d.playHead.play (120.0, 0.0);
        d.runSilence (96000);
    }
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 3 + 3);

    // Transport stopped: no triggers.
    d.playHead.info.setIsPlaying (false);
    // The last pass ended exactly on the next line, 4.0, which must not fire once stopped.
    d.runSilence (96000);
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 6);
}

TEST (MusicTime, DivisionBeats)
{
    // Indices go in threes of plain, dotted and triplet: 6, 7 and 8 give 1, 1.5 and 2/3. Those
    // below 0 or above 17 take the nearest end.
    const std::pair<int, double> cases[] {
        { -1, 4.0 }, { 0, 4.0 },        { 1, 6.0 },        { 2, 8.0 / 3.0 }, { 6, 1.0 },
        { 7, 1.5 },  { 8, 2.0 / 3.0 },  { 10, 0.75 },      { 16, 0.1875 },   { 17, 1.0 / 12.0 },
        { 100, 1.0 / 12.0 },            { std::numeric_limits<int>::min(), 4.0 },
    };
    for (const auto& [index, beats] : cases)
        EXPECT_DOUBLE_EQ (vs::divisionBeats (index), beats) << index;
}
