#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "support/KeyMaterial.h"
#include "support/OneSample.h"
#include "support/ProcessorDriver.h"

// The band split, ring stage and scope history as the running processor uses them.
using vstest::ProcessorDriver;

namespace
{
constexpr int lookahead = 134;   // default 2.8 ms at 48 kHz

float sineAt (int64_t i, double hz, double amp = 0.5)
{
    return (float) (amp * std::sin (2.0 * 3.14159265358979323846 * hz * (double) i / 48000.0));
}

double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}

// The same split as the engine's, fed with the delayed input, for reference outputs.
struct ReferenceSplit
{
    vs::BandSplit split;
    std::vector<float> delayedL, delayedR;
    ReferenceSplit (float xLow, float xHigh) { split.updateCoefficients ({ xLow, xHigh }, 48000.0); }

    template <typename Fn>
    void run (int64_t total, Fn&& mainAt, std::vector<float> (&bands)[4][2], std::vector<float> (&mix)[2])
    {
        for (int64_t i = 0; i < total; ++i)
        {
            const float dry[2] { i >= lookahead ? mainAt (i - lookahead, 0) : 0.0f,
                                 i >= lookahead ? mainAt (i - lookahead, 1) : 0.0f };
            float bandSignal[4][2] {};
            float mixDry[2] {};
            vstest::splitOne (split, dry, bandSignal, mixDry);
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int b = 1; b <= 3; ++b)
                    bands[b][ch].push_back (bandSignal[b][ch]);
                mix[ch].push_back (mixDry[ch]);
            }
        }
    }
};

float twoTone (int64_t i, int ch)
{
    return sineAt (i, 70.0, 0.4) + sineAt (i, 900.0, 0.2) + (ch == 0 ? sineAt (i, 7000.0, 0.1) : 0.0f);
}
} // namespace

TEST (WiringSplit, SoloLowAtFullMixGivesOnlyTheLowBand)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::multiband, 1.0f);
    d.set (vs::param::solo, 1.0f);
    d.set (vs::param::outGain, -6.0f);
    d.set (vs::param::source, 1.0f);   // no trigger: the band gains stay 1
    const int total = 9600;
    d.runBlocks (total, twoTone, vstest::silence);

    ReferenceSplit ref (120.0f, 3000.0f);
    std::vector<float> bands[4][2], mix[2];
    ref.run (total, twoTone, bands, mix);
    const float outGainLin = std::pow (10.0f, -6.0f / 20.0f);
    for (size_t i = 0; i < (size_t) total; ++i)
    {
        ASSERT_NEAR (d.outL[i], bands[1][0][i] * outGainLin, 2e-6f) << i;
        ASSERT_NEAR (d.outR[i], bands[1][1][i] * outGainLin, 2e-6f) << i;
    }
    // The 900 Hz and 7 kHz parts are gone: the low band is far from the full signal.
    EXPECT_GT (rms (mix[0], 4800, total) - rms (d.outL, 4800, total), 0.05);
}

TEST (WiringSplit, MixZeroGivesTheRecombinedSplitWithAFlatMagnitude)
{
    struct Case { double hz; };
    for (const Case c : { Case { 40.0 }, Case { 120.0 }, Case { 1000.0 }, Case { 3000.0 }, Case { 12000.0 } })
    {
        ProcessorDriver d (48000.0, 256);
        d.set (vs::param::multiband, 1.0f);
        d.set (vs::param::mix, 0.0f);
        d.set (vs::param::outGain, 6.0f);
        d.set (vs::param::depth1, 0.0f);   // any ducking must not leak into a dry mix
        auto tone = [&] (int64_t i, int) { return sineAt (i, c.hz); };
        const int total = 48000;
        d.runBlocks (total, tone, [] (int64_t i, int) { return (i % 12000) < 200 ? 0.9f : 0.0f; });

        ReferenceSplit ref (120.0f, 3000.0f);
        std::vector<float> bands[4][2], mix[2];
        ref.run (total, tone, bands, mix);
        const float outGainLin = std::pow (10.0f, 6.0f / 20.0f);
        for (size_t i = 0; i < (size_t) total; i += 7)
            ASSERT_NEAR (d.outL[i], mix[0][i] * outGainLin, 2e-6f) << c.hz << " Hz, sample " << i;

        // Flat magnitude over whole periods once the transient has died away.
        const double levelDb = 20.0 * std::log10 (rms (d.outL, 24000, total) / (0.5 / std::sqrt (2.0)));
        EXPECT_NEAR (levelDb, 6.0, 0.01) << c.hz << " Hz";
    }
}

TEST (WiringSplit, SwitchingMultibandKeepsTheCrossoverStatesAndOnlyPrepareClearsThem)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::multiband, 1.0f);
    d.runBlocks (2048, twoTone, vstest::silence);
    const vs::BandSplit before = d.proc->engine.split;
    ASSERT_NE (before.splitLow[0].first.s1, 0.0);

    d.set (vs::param::multiband, 0.0f);
    d.runBlocks (2048, twoTone, vstest::silence);
    const vs::BandSplit& idle = d.proc->engine.split;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::vector<const vs::SvfStage*> a, b;
        for (auto pair : { &vs::BandSplit::splitLow, &vs::BandSplit::splitHigh })
            for (auto stage : { &vs::Crossover::first, &vs::Crossover::second })
            {
                a.push_back (&((before.*pair)[ch].*stage));
                b.push_back (&((idle.*pair)[ch].*stage));
            }
        a.push_back (&before.lowAllpass[ch]);
        b.push_back (&idle.lowAllpass[ch]);
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i]->s1, b[i]->s1);
            EXPECT_EQ (a[i]->s2, b[i]->s2);
        }
    }

    d.proc->prepareToPlay (48000.0, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (d.proc->engine.split.splitLow[ch].first.s1, 0.0);
        EXPECT_EQ (d.proc->engine.split.lowAllpass[ch].s2, 0.0);
        EXPECT_EQ (d.proc->engine.split.splitHigh[ch].second.s2, 0.0);
    }
    EXPECT_GT (d.proc->engine.split.highCutoff.keyRate, 0.0);   // coefficients stay
}

TEST (WiringRing, SoloMidRingsOnlyBandTwoAndRingNowIsItsAmount)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::multiband, 1.0f);
    d.set (vs::param::solo, 2.0f);
    d.set (vs::param::ringOn, 1.0f);
    d.set (vs::param::ringEnv, 0.0f);        // amount = depth, no trigger needed
    d.set (vs::param::ringDepth2, 60.0f);
    d.set (vs::param::source, 1.0f);
    d.runBlocks (4800, twoTone, [] (int64_t i, int) { return sineAt (i, 200.0, 0.8); });

    const auto& ring = d.proc->engine.ring;
    EXPECT_EQ (ring.ringSmoothers[1].value, 0.0f);
    EXPECT_EQ (ring.ringSmoothers[3].value, 0.0f);
    EXPECT_EQ (ring.ringSmoothers[0].value, 0.0f);
    EXPECT_NEAR (ring.ringSmoothers[2].value, 0.6f, 1e-5f);
    EXPECT_EQ (ring.ringNow, ring.ringSmoothers[2].value);
    // The scope's column takes the same amount.
    EXPECT_EQ (d.proc->engine.scope.state.colRingMax, ring.ringSmoothers[2].value);
}

TEST (WiringRing, OffPassesTheBandAndHoldsTheFollower)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::ringOn, 1.0f);
    d.set (vs::param::ringEnv, 0.0f);        // amount = depth, no trigger needed
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::duckOn, 0.0f);
    auto sc = [] (int64_t i, int) { return sineAt (i, 200.0, 0.8); };
    d.runBlocks (4800, vstest::dcOne, sc);
    const float peak = d.proc->engine.ring.carrierPeak;
    ASSERT_GT (peak, 0.0f);

    d.set (vs::param::ringOn, 0.0f);
    d.outL.clear();
    d.runBlocks (4800, vstest::dcOne, sc);
    EXPECT_EQ (d.proc->engine.ring.carrierPeak, peak);
    EXPECT_EQ (d.proc->engine.ring.ringSmoothers[0].value, 0.0f);
    EXPECT_EQ (d.proc->engine.ring.ringNow, 0.0f);
    for (float v : d.outL)
        ASSERT_EQ (v, 1.0f);
}

TEST (WiringRing, EnvFollowIsSilentBeforeTheFirstTriggerAndDuringCountdowns)
{
    ProcessorDriver d (48000.0, 64);
    d.set (vs::param::ringOn, 1.0f);
    d.set (vs::param::ringEnv, 100.0f);
    d.set (vs::param::ringCarrier, 0.0f);    // silent sidechain: m = 0, any amount would be heard
    d.set (vs::param::duckOn, 0.0f);
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::lookahead, 10.0f);     // 480 samples of countdown

    d.runBlocks (4800, vstest::dcOne, vstest::silence);
    EXPECT_EQ (d.proc->engine.ring.ringSmoothers[0].value, 0.0f);
    for (size_t i = 480; i < d.outL.size(); ++i)
        ASSERT_EQ (d.outL[i], 1.0f) << i;

    // The default ring curve starts at 1, yet nothing rings while the countdown runs.
    d.outL.clear();
    d.run (64, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    for (int k = 0; k < 6; ++k)
        d.run (64, vstest::dcOne, vstest::silence);
    EXPECT_EQ (d.proc->engine.ring.ringSmoothers[0].value, 0.0f);
    EXPECT_EQ (d.proc->engine.ring.ringNow, 0.0f);
    for (float v : d.outL)
        ASSERT_EQ (v, 1.0f);

    // Once the countdown is over the curve is heard.
    d.runBlocks (128, vstest::dcOne, vstest::silence);
    EXPECT_GT (d.proc->engine.ring.ringSmoothers[0].value, 0.5f);
    EXPECT_LT (d.outL.back(), 0.5f);

    // A second trigger: its countdown is silent again once the amount has glided down.
    d.run (64, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    d.runBlocks (320, vstest::dcOne, vstest::silence);
    EXPECT_GT (d.proc->engine.envelope.countdown, 0);
    EXPECT_LT (d.proc->engine.ring.ringSmoothers[0].value, 0.01f);
}

TEST (WiringRing, RectifiedCarrierSilencesTheRingAtTheSidechainPeaks)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::ringOn, 1.0f);
    d.set (vs::param::ringCarrier, 1.0f);
    d.set (vs::param::ringEnv, 0.0f);
    d.set (vs::param::ringBias, 0.0f);
    d.set (vs::param::duckOn, 0.0f);
    d.set (vs::param::lookahead, 0.0f);
    d.set (vs::param::source, 1.0f);
    // Silence first (the amount settles at 1 and m = 1 passes the signal), then a full-scale hit.
    auto hit = [] (int64_t i, int) { return i < 9600 ? 0.0f : (float) std::sin (0.01 * (double) (i - 9600)); };
    d.runBlocks (9600 + 2048, vstest::dcOne, hit);

    for (size_t i = 4800; i < 9600; ++i)
        ASSERT_EQ (d.outL[i], 1.0f) << i;
    // Every sample that sets a new follower peak (above the 0.02 floor) has |c| = 1, so m = 0
    // and the ringed signal is silent.
    float peak = 0.0f;
    int newPeaks = 0;
    for (size_t i = 9600; i < d.outL.size(); ++i)
    {
        const float a = std::fabs (hit ((int64_t) i, 0));
        if (a > peak)
            peak = a;
        if (a == peak && a >= 0.02f)
        {
            ++newPeaks;
            // The smoothed amount stalls a few float steps below 1.
            ASSERT_NEAR (d.outL[i], 0.0f, 1e-5f) << i;
            ASSERT_NEAR (d.outR[i], 0.0f, 1e-5f) << i;
        }
    }
    EXPECT_GT (newPeaks, 100);
    EXPECT_GT (peak, 0.999f);
    EXPECT_GT (d.proc->engine.ring.carrierPeak, 0.99f);
}

TEST (WiringScope, StoppedTransportRunsAFreeBarOf96000Samples)
{
    ProcessorDriver d (48000.0, 500);
    d.runBlocks (96000, vstest::dcOne, vstest::silence);
    const auto& scope = d.proc->engine.scope;
    EXPECT_EQ (scope.block.barSamples, 96000);
    EXPECT_EQ (scope.state.scopeCounter, 0);           // wrapped after sample 95999
    EXPECT_EQ (scope.state.lastColumn, 4095);          // still being gathered
    EXPECT_EQ (scope.scopeWriteColumn, 4094);
    EXPECT_FALSE (d.proc->engine.display.tempoValid.load());

    d.run (1, vstest::dcOne, vstest::silence);
    EXPECT_EQ (scope.scopeWriteColumn, 4095);
    EXPECT_EQ (scope.state.lastColumn, 0);
    // The input is delayed by the lookahead: the first columns saw silence, the later ones the DC.
    EXPECT_EQ (scope.scopeOutPeak[0], 0.0f);
    EXPECT_EQ (scope.scopeOutPeak[4095], 1.0f);
    EXPECT_EQ (scope.scopeMinGain[4095], 1.0f);
}

TEST (WiringScope, SixEightTransportLocksTheColumnsToItsBar)
{
    ProcessorDriver d (48000.0, 256);
    d.playHead.reportsPosition = true;
    d.playHead.play (120.0, 4.5);
    d.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    d.playHead.info.setPpqPositionOfLastBarStart (3.0);
    d.run (1, vstest::dcOne, vstest::silence);

    const auto& shown = d.proc->engine.display;
    EXPECT_DOUBLE_EQ (shown.beatsPerBar.load(), 3.0);
    EXPECT_EQ (shown.timeSigDenominator.load(), 8);
    EXPECT_TRUE (shown.tempoValid.load());
    EXPECT_EQ (d.proc->engine.scope.state.lastColumn, 2048);   // half-way through the 3-beat bar

    // One bar of 3 quarter notes at 120 bpm is 72000 samples: 4096 columns of ~17.6 samples.
    d.playHead.info.setPpqPositionOfLastBarStart (3.0);
    d.runBlocks (18 * 4, vstest::dcOne, vstest::silence);
    EXPECT_EQ (d.proc->engine.scope.state.lastColumn, 2048 + 4);
    EXPECT_EQ (d.proc->engine.scope.scopeWriteColumn, 2048 + 3);
}

TEST (WiringScope, ARealTriggerMarksTheColumnWhereItsHitIsHeard)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::smooth, 0.0f);
    d.run (256, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (100));
    d.runBlocks (4096, vstest::dcOne, vstest::silence);

    // Heard in sample 100 + 134 of the free-running 96000-sample bar.
    const int heard = 100 + lookahead;
    const int column = (int) ((int64_t) heard * 4096 / 96000);
    const auto& scope = d.proc->engine.scope;
    for (int c = 0; c < 150; ++c)
        EXPECT_EQ (scope.scopeHit[c], c == column ? 1 : 0) << c;
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 1);
    EXPECT_FALSE (d.proc->engine.envelope.hitLanded);
    // The ducking around the hit shows in the gain columns; before the trigger nothing is reduced.
    EXPECT_EQ (scope.scopeMinGain[column], 0.0f);
    EXPECT_EQ (scope.scopeMinGain[2], 1.0f);
}

TEST (WiringScope, DuckingOffRecordsGainOne)
{
    struct Case { float duckOn; bool reduced; };
    for (const Case c : { Case { 1.0f, true }, Case { 0.0f, false } })
    {
        ProcessorDriver d (48000.0, 256);
        d.set (vs::param::source, 1.0f);
        d.set (vs::param::duckOn, c.duckOn);
        d.set (vs::param::smooth, 0.0f);
        d.run (256, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
        EXPECT_LT (d.proc->engine.envelope.bandGains[0], 0.5f);   // the gains run either way
        float lowestDb = d.proc->engine.display.gainReductionDb.load();
        for (int k = 0; k < 40; ++k)
        {
            d.run (256, vstest::dcOne, vstest::silence);
            lowestDb = std::min (lowestDb, d.proc->engine.display.gainReductionDb.load());
        }
        const auto& scope = d.proc->engine.scope;
        const float lowest = *std::min_element (scope.scopeMinGain, scope.scopeMinGain + scope.scopeWriteColumn + 1);
        if (c.reduced)
        {
            EXPECT_EQ (lowest, 0.0f);
            EXPECT_FLOAT_EQ (lowestDb, -80.0f);
        }
        else
        {
            EXPECT_EQ (lowest, 1.0f);
            EXPECT_EQ (lowestDb, 0.0f);
        }
    }
}

TEST (WiringCurves, AnUploadedCurveIsPlayedFromTheNextBlock)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::source, 1.0f);
    d.set (vs::param::smooth, 0.0f);
    d.set (vs::param::lookahead, 0.0f);
    d.run (256, vstest::dcOne, vstest::silence, ProcessorDriver::noteOnAt (0));
    d.runBlocks (256 * 50, vstest::dcOne, vstest::silence);   // the default curve has run out at 1
    ASSERT_EQ (d.outL.back(), 1.0f);

    // A flat curve at 0 over MIDI channels 14-16: reset, 128 values, commit.
    juce::MidiBuffer m;
    int offset = 0;
    m.addEvent (juce::MidiMessage::noteOn (14, 0, (juce::uint8) 100), offset++);
    for (int n = 0; n < 128; ++n, ++offset)
    {
        m.addEvent (juce::MidiMessage::noteOn (15, n, (juce::uint8) 1), offset);
        m.addEvent (juce::MidiMessage::noteOn (16, n, (juce::uint8) 1), offset);
    }
    m.addEvent (juce::MidiMessage::noteOn (14, 1, (juce::uint8) 100), offset);
    d.outL.clear();
    d.run (256, vstest::dcOne, vstest::silence, m);
    EXPECT_EQ (d.outL.back(), 1.0f);   // not installed before the timer runs

    d.proc->timerCallback();
    d.outL.clear();
    d.run (256, vstest::dcOne, vstest::silence);
    EXPECT_EQ (d.outL.front(), 0.0f);  // the parked phase now reads the new curve's end
    EXPECT_EQ (d.outL.back(), 0.0f);
}

// Where the detector's windows wrap depends on how long the processor has run; what it hears must
// not. The same key and main signal behind two leading silences give the same output, shifted.
TEST (WiringDetector, LeadingSilenceOnlyDelaysTheOutput)
{
    std::vector<float> outputs[2][2];
    const int64_t leadings[2] { 10000, 10000 + 65536 + 777 };
    const int64_t length = 48000 * 6;
    for (int run = 0; run < 2; ++run)
    {
        ProcessorDriver d (48000.0, 256);
        const int64_t leading = leadings[run];
        const vstest::KeyMaterial key { vstest::KeyMaterial::longKicks, 48000.0 };
        d.runBlocks ((int) (leading + length), [leading] (int64_t i, int ch) { return i < leading ? 0.0f : twoTone (i - leading, ch); },
                     [&key, leading] (int64_t i, int) { return key (i - leading); });
        outputs[run][0].assign (d.outL.begin() + leading, d.outL.end());
        outputs[run][1].assign (d.outR.begin() + leading, d.outR.end());
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& a = outputs[0][ch];
        const auto& b = outputs[1][ch];
        ASSERT_EQ (a.size(), b.size());
        const auto differ = std::mismatch (a.begin(), a.end(), b.begin());
        EXPECT_EQ (differ.first, a.end()) << "channel " << ch << " differs from sample " << (differ.first - a.begin());
    }
}
