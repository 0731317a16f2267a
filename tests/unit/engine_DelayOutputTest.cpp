/*
 * Checks the delay lines alone, and the output stage both alone and inside a running processor.
 * The delay tests feed known values one sample at a time, mostly a ramp, so an output value tells
 * which input sample was read. The output tests set parameters on a fresh ProcessorDriver, run it
 * briefly and compare samples with hand-worked values; lookahead 0 makes an output index match its
 * input index.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/DelayLines.h"
#include "engine/OutputStage.h"
#include "support/OneSample.h"
#include "support/ProcessorDriver.h"

using vstest::ProcessorDriver;

namespace
{
// Feeds sample index i as the input on both channels and i + 0.5 on the sidechain.
struct DelayRun
{
    vs::DelayLines lines;
    int i = 0;
    DelayRun() { lines.prepare (48000.0, 512); }

    // On a plain tap into a filled line, dry is i - delay and scDelayed is 0.5 more. The index
    // moves on after the read, so i names the next sample.
    vstest::Delayed step (int delay)
    {
        const float in[2] { (float) i, (float) i };
        const auto out = vstest::delayOne (lines, delay, in, 2, (float) i + 0.5f);
        ++i;
        return out;
    }
};
} // namespace

TEST (EngineDelayLines, PrepareSizesAndClears)
{
    vs::DelayLines lines;
    lines.prepare (48000.0, 512);
    // One block plus 20 ms plus 5: 48000 * 0.02 = 960, and 44100 * 0.02 = 882 below. The fade
    // lasts 10 ms, 480 or 441 samples.
    EXPECT_EQ (lines.size, 512 + 960 + 5);
    EXPECT_EQ (lines.fadeLength, 480);
    // No delay has been chosen yet, so the first one is taken over without a fade.
    EXPECT_EQ (lines.delay, -1);
    lines.prepare (44100.0, 100);
    EXPECT_EQ (lines.size, 100 + 882 + 5);
    EXPECT_EQ ((int) lines.sidechain.size(), lines.size);
    EXPECT_EQ (lines.fadeLength, 441);
}

TEST (EngineDelayLines, FirstSamplesAfterPrepareAreZeroAndNoFadeRuns)
{
    DelayRun r;
    for (int k = 0; k < 134; ++k)
    {
        const auto out = r.step (134);
        EXPECT_EQ (out.dry[0], 0.0f) << k;
        EXPECT_EQ (out.scDelayed, 0.0f) << k;
    }
    EXPECT_EQ (r.lines.fadeRemaining, 0);
    EXPECT_FLOAT_EQ (r.step (134).dry[1], 0.0f + 0.0f);   // sample 134 hears sample 0
    EXPECT_FLOAT_EQ (r.step (134).dry[1], 1.0f);
}

TEST (EngineDelayLines, ZeroDelayPassesThrough)
{
    DelayRun r;
    for (int k = 0; k < 50; ++k)
    {
        const auto out = r.step (0);
        EXPECT_FLOAT_EQ (out.dry[0], (float) k);
        EXPECT_FLOAT_EQ (out.scDelayed, (float) k + 0.5f);
    }
}

TEST (EngineDelayLines, ChangeCrossfadesLinearlyBetweenTaps)
{
    DelayRun r;
    for (int k = 0; k < 1000; ++k)
        r.step (134);
    const int start = r.i;
    for (int k = 0; k < 480; ++k)
    {
        // Share of the old tap, 1 on the first changed sample and 1/480 on the last. With start =
        // 1000 and k = 240 the taps are 1000 and 1106, the share is 0.5 and the output 1053.
        const float frac = (float) (480 - k) / 480.0f;
        const float newTap = (float) (start + k - 240);
        const float oldTap = (float) (start + k - 134);
        const auto out = r.step (240);
        EXPECT_FLOAT_EQ (out.dry[0], newTap + (oldTap - newTap) * frac) << k;
        EXPECT_FLOAT_EQ (out.scDelayed, newTap + 0.5f + (oldTap - newTap) * frac) << k;
    }
    EXPECT_FLOAT_EQ (r.step (240).dry[0], (float) (start + 480 - 240));
}

TEST (EngineDelayLines, SecondChangeStartsFromTheLouderTap)
{
    // 134 -> 240, then -> 300 with 380, 180 or exactly 240 samples of the first fade to go.
    struct Case { int into; int expectedFrom; };
    // The tap with more weight starts the new fade: after 100 samples the old one still has
    // 380/480, after 300 only 180/480. At an even 240/480 the newer tap is taken.
    for (const auto c : { Case { 100, 134 }, Case { 300, 240 }, Case { 240, 240 } })
    {
        DelayRun r;
        for (int k = 0; k < 1000; ++k)
            r.step (134);
        for (int k = 0; k < c.into; ++k)
            r.step (240);
        EXPECT_EQ (r.lines.fadeRemaining, 480 - c.into);
        r.step (300);
        EXPECT_EQ (r.lines.fadeFrom, c.expectedFrom) << c.into;
        EXPECT_EQ (r.lines.delay, 300);
        // The step to 300 restarts the fade at 480 and already uses up one sample of it.
        EXPECT_EQ (r.lines.fadeRemaining, 479);
    }
}

TEST (EngineDelayLines, MonoCopiesTheLeftAndNeverWritesTheRight)
{
    vs::DelayLines lines;
    lines.prepare (48000.0, 64);
    for (int k = 0; k < 100; ++k)
    {
        // The channel count passed below is 1, so the 99 must reach neither the output nor the
        // right line.
        const float in[2] { (float) k + 1.0f, 99.0f };
        const auto out = vstest::delayOne (lines, 0, in, 1, 0.0f);
        EXPECT_FLOAT_EQ (out.dry[1], out.dry[0]);
    }
    for (float v : lines.right)
        EXPECT_EQ (v, 0.0f);
}

TEST (EngineOutput, DuckPairModes)
{
    // Mode 0 scales both channels, mode 1 only M and mode 2 only S, then L = M + S and R = M - S.
    // With g = 0, mode 1 leaves S, so 0.3 and -0.3, and mode 2 leaves M, so 0.5 twice.
    struct Case { int mode; float g; float l; float r; float outL; float outR; };
    // L = 0.8, R = 0.2: M = 0.5, S = 0.3.
    for (const auto c : { Case { 0, 0.5f, 0.8f, 0.2f, 0.4f, 0.1f }, Case { 1, 0.0f, 0.8f, 0.2f, 0.3f, -0.3f },
                          Case { 2, 0.0f, 0.8f, 0.2f, 0.5f, 0.5f }, Case { 1, 1.0f, 0.8f, 0.2f, 0.8f, 0.2f },
                          Case { 2, 0.0f, 0.6f, 0.6f, 0.6f, 0.6f } })
    {
        float l = c.l, r = c.r;
        vs::duckPair (c.mode, c.g, l, r);
        EXPECT_NEAR (l, c.outL, 1e-6) << c.mode << " " << c.g;
        EXPECT_NEAR (r, c.outR, 1e-6) << c.mode << " " << c.g;
    }
}

TEST (EngineOutput, BypassCoefficientAndFirstBlockSnap)
{
    ProcessorDriver d;
    EXPECT_NEAR (d.proc->engine.output.bypassSmoother.downCoef, 0.9979188f, 1e-7);

    // Bypassed before the first block: the delayed input from the first sample on.
    d.set (vs::param::bypass, 1.0f);
    d.set (vs::param::outGain, -24.0f);
    d.set (vs::param::lookahead, 0.0f);
    d.run (64, [] (int64_t i, int) { return 0.25f + (float) i; }, vstest::silence);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (d.outL[(size_t) i], 0.25f + (float) i) << i;

    // Switched off while running: a 10 ms fade towards the processed signal.
    d.set (vs::param::bypass, 0.0f);
    // 480 samples are one time constant, so about 63 % of the way from 1 down to g = 0.0631 is
    // done, which gives about 0.408.
    d.runBlocks (480, vstest::dcOne, vstest::silence);
    const float g = std::pow (10.0f, -24.0f / 20.0f);
    EXPECT_NEAR (d.outL.back(), 1.0f + (g - 1.0f) * (1.0f - std::exp (-1.0f)), 2e-3);
}

TEST (EngineOutput, MixGainAndListen)
{
    // Mix 0 keeps the full input but still gets the +6 dB, about 0.998; mix 50 adds half the input
    // to a ducked 0. Listen outputs the sidechain without mix or gain, and bypass wins over
    // listen.
    struct Case { float mix; float gainDb; bool listen; bool bypass; float expected; };
    // Main input 0.5 with ducking to gain 0 at the trigger sample; sidechain 0.125.
    for (const auto c : { Case { 0, 6, false, false, 0.5f * std::pow (10.0f, 0.3f) },
                          Case { 100, 6, false, false, 0.0f },
                          Case { 50, 0, false, false, 0.25f },
                          Case { 30, -24, true, false, 0.125f },
                          Case { 30, -24, true, true, 0.5f } })
    {
        ProcessorDriver d;
        d.set (vs::param::source, 1.0f);
        // Without smoothing and lookahead the gain reaches 0 on the note's own sample, so sample 8
        // can be checked directly.
        d.set (vs::param::smooth, 0.0f);
        d.set (vs::param::lookahead, 0.0f);
        d.set (vs::param::mix, c.mix);
        d.set (vs::param::outGain, c.gainDb);
        d.set (vs::param::listen, c.listen ? 1.0f : 0.0f);
        d.set (vs::param::bypass, c.bypass ? 1.0f : 0.0f);
        d.run (16, [] (int64_t, int) { return 0.5f; }, [] (int64_t, int) { return 0.125f; }, ProcessorDriver::noteOnAt (8));
        EXPECT_NEAR (d.outL[8], c.expected, 1e-6) << c.mix << " " << c.gainDb << " " << c.listen;
        EXPECT_NEAR (d.outR[8], c.expected, 1e-6) << c.mix << " " << c.gainDb << " " << c.listen;
    }
}

TEST (EngineOutput, MidAndSideDuckingInTheProcessor)
{
    struct Case { float mode; float outL; float outR; };
    for (const auto c : { Case { 1, 0.3f, -0.3f }, Case { 2, 0.5f, 0.5f } })
    {
        ProcessorDriver d;
        d.set (vs::param::source, 1.0f);
        d.set (vs::param::smooth, 0.0f);
        d.set (vs::param::lookahead, 0.0f);
        d.set (vs::param::stereo, c.mode);
        d.run (16, [] (int64_t, int ch) { return ch == 0 ? 0.8f : 0.2f; }, vstest::silence, ProcessorDriver::noteOnAt (4));
        EXPECT_NEAR (d.outL[4], c.outL, 1e-6) << c.mode;
        EXPECT_NEAR (d.outR[4], c.outR, 1e-6) << c.mode;
    }
}

TEST (EngineOutput, NoSidechainBusMeansSilentListen)
{
    // The main input is 1, so a listen path that fell back to it would not give 0.
    ProcessorDriver d (48000.0, 256, false);
    d.set (vs::param::listen, 1.0f);
    d.runBlocks (1024, vstest::dcOne, vstest::dcOne);
    for (float v : d.outL)
        ASSERT_EQ (v, 0.0f);
}
