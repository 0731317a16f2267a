/*
 * Checks the gain envelope, mostly by sending MIDI notes through the processor and reading the
 * envelope's targets, phase and gains. A trigger starts a ramp over the lookahead that ends at the
 * hit, and from there the target follows the curve. Running one sample per block lets a test
 * record the target after each sample. Two tests use a bare Envelope instead, and there
 * beginBlock() comes before processRun().
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/Envelope.h"
#include "support/ProcessorDriver.h"

using vstest::ProcessorDriver;

namespace
{
// Runs the processor one sample per block and records band 0's target after each sample.
std::vector<float> targetsAfterNote (ProcessorDriver& d, int length, int noteOffset = 0)
{
    std::vector<float> targets;
    for (int i = 0; i < length; ++i)
    {
        // The input is 1 throughout, so once the delay has filled, the output equals the gain.
        // noteOffset picks the block that gets the note, at its only sample.
        d.run (1, vstest::dcOne, vstest::silence, i == noteOffset ? ProcessorDriver::noteOnAt (0) : juce::MidiBuffer {});
        targets.push_back (d.proc->engine.envelope.bandTargets[0]);
    }
    return targets;
}

// Notes become the trigger source, and with smoothing coefficients of 0 the gains take the targets
// on the same sample.
void useMidiWithoutSmoothing (ProcessorDriver& d)
{
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::smooth, 0.0f);
}
} // namespace

TEST (EngineEnvelope, LookaheadRampThenTheDefaultCurveBackAtOneAfter100ms)
{
    ProcessorDriver d;
    useMidiWithoutSmoothing (d);
    // 134 samples are the 2.8 ms default lookahead at 48 kHz, 4800 are half of the default 200 ms
    // curve, and 200 more show what follows.
    const auto t = targetsAfterNote (d, 134 + 4800 + 200);

    EXPECT_FLOAT_EQ (t[0], 1.0f);                    // trigger sample: w = 0
    for (int k = 1; k < 134; ++k)
        EXPECT_NEAR (t[(size_t) k], 1.0f - (float) k / 134.0f, 1e-6) << k;
    EXPECT_FLOAT_EQ (t[134], 0.0f);                  // the hit is heard with the target at 0
    EXPECT_EQ (d.proc->engine.scope.scopeHit[134 * 4096 / 96000], 1);   // the hit marks its scope column
    for (int i = 135; i < 134 + 4800; ++i)
        EXPECT_GE (t[(size_t) i], t[(size_t) i - 1]) << i;
    EXPECT_NEAR (t[134 + 4800], 1.0f, 1e-3);         // the curve's middle point, 100 ms after the hit
    for (int i = 134 + 4800 + 10; i < (int) t.size(); ++i)
        EXPECT_FLOAT_EQ (t[(size_t) i], 1.0f) << i;

    // The output is the delayed input times the gain.
    EXPECT_FLOAT_EQ (d.outL[200], t[200]);
    EXPECT_FLOAT_EQ (d.outR[200], t[200]);
}

TEST (EngineEnvelope, DepthAndMorphAtTheHit)
{
    // The curves are blended first, then depth scales the distance from 1: depth 50 and morph 100
    // give 1 - 0.5 * (1 - 0.35) = 0.675.
    struct Case { float depth; float morph; float target; };
    // Curve A starts at 0, curve B at 0.35.
    for (const auto c : { Case { 100, 0, 0.0f }, Case { 0, 0, 1.0f }, Case { 50, 0, 0.5f },
                          Case { 100, 100, 0.35f }, Case { 100, 50, 0.175f }, Case { 50, 100, 0.675f } })
    {
        ProcessorDriver d;
        useMidiWithoutSmoothing (d);
        d.set (vs::param::lookahead, 0.0f);
        d.set (vs::param::depth0, c.depth);
        d.set (vs::param::morph0, c.morph);
        const auto t = targetsAfterNote (d, 3);
        EXPECT_NEAR (t[0], c.target, 1e-6) << c.depth << " " << c.morph;
    }
}

TEST (EngineEnvelope, MorphZeroNeverReadsCurveB)
{
    ProcessorDriver d;
    useMidiWithoutSmoothing (d);
    // NaN times a weight of 0 is still NaN, so the targets stay finite only if curve B is not read
    // at all. All its buffers are filled, whichever one is in use.
    for (auto& buffer : d.proc->engine.luts[0][1].buffers)
        buffer.fill (std::nanf (""));
    const auto t = targetsAfterNote (d, 2000);
    for (float v : t)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (EngineEnvelope, CurveEndValueHoldsUntilTheNextTrigger)
{
    ProcessorDriver d;
    useMidiWithoutSmoothing (d);
    d.set (vs::param::lenMode, 0.0f);   // 50 ms
    vs::Curve c;
    c.points = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.3f, 0.0f } };
    d.proc->setCurve (0, 0, c);
    // 134 lookahead samples, 2400 for the curve and 5000 past its end, where the target has to
    // stay at the last point.
    const auto t = targetsAfterNote (d, 134 + 2400 + 5000);
    EXPECT_FLOAT_EQ (t.back(), 0.3f);
    EXPECT_DOUBLE_EQ (d.proc->engine.envelope.phase, 1.0);
    EXPECT_FLOAT_EQ (d.proc->engine.display.playheadPhase.load(), 1.0f);
}

TEST (EngineEnvelope, SmoothingCoefficients)
{
    struct Case { float ms; float down; float up; };
    // Falling gains use the full time and rising ones half of it: 1.25 ms is 60 samples, so exp(-1
    // / 60) = 0.98347 and exp(-1 / 30) = 0.96722.
    for (const auto c : { Case { 1.25f, 0.98347f, 0.96722f }, Case { 0.0f, 0.0f, 0.0f },
                          Case { 20.0f, (float) std::exp (-1.0 / 960.0), (float) std::exp (-1.0 / 480.0) } })
    {
        vs::Envelope e;
        e.setSmoothing (c.ms, 48000.0);
        EXPECT_NEAR (e.bandSmoothers[2].downCoef, c.down, 1e-5) << c.ms;
        EXPECT_NEAR (e.bandSmoothers[2].upCoef, c.up, 1e-5) << c.ms;
    }
}

TEST (EngineEnvelope, SustainedHoldWaitsTenMillisecondsIntoTheCurve)
{
    ProcessorDriver d;
    useMidiWithoutSmoothing (d);
    d.set (vs::param::detMode, 1.0f);
    d.set (vs::param::lookahead, 0.0f);
    d.run (512, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    d.runBlocks (48000, vstest::dcOne, vstest::silence);
    // 10 ms of a 200 ms curve. The note is still held after the extra second, so the phase must
    // not have moved on.
    EXPECT_DOUBLE_EQ (d.proc->engine.envelope.phase, 0.05);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 500);
    d.run (512, vstest::dcOne, vstest::silence, off);   // the release ends the hold for the whole block
    // The curve is 9600 samples long, so a full block adds 0.0533, although the note-off sits at
    // sample 500.
    EXPECT_NEAR (d.proc->engine.envelope.phase, 0.05 + 512.0 / 9600.0, 1e-9);
}

TEST (EngineEnvelope, MeterGainAndGainReduction)
{
    // An idle envelope (no trigger, so no table is read) over one sample.
    vs::Envelope e;
    const auto p = vs::defaultBlockParams().envelope;
    const bool no[1] { false };
    std::atomic<int32_t> triggers { 0 };
    vs::EnvelopeRun out;

    const float values[4] { 1.0f, 0.9f, 0.4f, 0.7f };
    for (int b = 0; b < 4; ++b)
        e.bandSmoothers[b] = { values[b], 1.0f, 1.0f };   // coefficient 1 holds the value
    e.beginBlock (p, 48000.0);
    e.processRun<true, false> (no, no, 1, {}, p, triggers, out);
    // The meter takes the smallest of the four gains; 20 * log10 (0.4) is about -7.96 dB.
    EXPECT_FLOAT_EQ (e.meterGain, 0.4f);
    EXPECT_FLOAT_EQ (out.meterGain[0], 0.4f);
    EXPECT_NEAR (e.gainReductionDb(), 20.0f * std::log10 (0.4f), 1e-5);

    e.bandSmoothers[0] = { 0.0f, 1.0f, 1.0f };
    e.beginBlock (p, 48000.0);
    e.processRun<false, false> (no, no, 1, {}, p, triggers, out);
    EXPECT_FLOAT_EQ (e.gainReductionDb(), -80.0f);
}

TEST (EngineEnvelope, DuckingOffShowsNoReductionWhileTheGainsMove)
{
    ProcessorDriver d;
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::duckOn, 0.0f);
    d.run (512, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    EXPECT_LT (d.proc->engine.envelope.bandGains[0], 0.5f);
    EXPECT_FLOAT_EQ (d.proc->engine.display.gainReductionDb.load(), 0.0f);
    // The hit at sample 134 would have pulled this sample below 1 if the gains were applied.
    EXPECT_FLOAT_EQ (d.outL[300], 1.0f);
}

TEST (EngineEnvelope, ATriggerDuringPreDuckRampsFromTheCurrentTargets)
{
    ProcessorDriver d;
    useMidiWithoutSmoothing (d);
    d.set (vs::param::preDuck, 2.0f);    // 96 samples, lookahead 134
    auto t = targetsAfterNote (d, 200);
    const float held = t.back();
    EXPECT_FLOAT_EQ (held, 0.0f);   // inside the pre-duck hold
    d.run (1, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    // Lookahead 134 plus pre-duck 96. The first hit was due at sample 230, so the note at 200
    // arrives before it, and the count starts over from the full length.
    EXPECT_EQ (d.proc->engine.envelope.countdown, 230);
    EXPECT_FLOAT_EQ (d.proc->engine.envelope.gainsAtTrigger[0], held);
    EXPECT_FLOAT_EQ (d.proc->engine.envelope.bandTargets[0], held);
}

TEST (EngineEnvelope, UnusedBandsSitAtOne)
{
    ProcessorDriver d;
    d.set (vs::param::source, 1.0f);
    d.run (512, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    EXPECT_LT (d.proc->engine.envelope.bandGains[0], 1.0f);
    d.set (vs::param::multiband, 1.0f);
    d.runSilence (16);
    // Band 0 was ducked just before; with multiband on it has to read 1 again after 16 samples.
    EXPECT_FLOAT_EQ (d.proc->engine.envelope.bandSmoothers[0].value, 1.0f);
    EXPECT_FLOAT_EQ (d.proc->engine.envelope.bandTargets[0], 1.0f);
}
