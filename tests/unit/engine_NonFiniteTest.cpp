/*
 * Feeds NaN, infinities and near-overflow values into the processor through its audio inputs, its
 * parameters and the host transport. Where a value is not finite, a second run with a harmless
 * value in its place, or a known fallback, gives the expected result. The signals are pure
 * functions of the sample index, so two runs with separate drivers can be compared sample by
 * sample. Huge but finite input has no such twin: there the output must stay finite and detection
 * must come back.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "support/ProcessorDriver.h"

using vstest::ProcessorDriver;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();

// A kick-like sidechain every 12000 samples and a tone on the main bus.
float scSignal (int64_t i, int)
{
    const int64_t k = i % 12000;
    return k < 400 ? 0.9f * (float) std::sin (0.02 * (double) k) * (1.0f - (float) k / 400.0f) : 0.0f;
}
float mainSignal (int64_t i, int ch) { return 0.3f * (float) std::sin (0.01 * (double) i + ch); }

// Single bad samples sit 997 apart, plus a burst of ten from 30000. Because 997 % 3 is 1, the
// single ones cycle through the kinds in badValue: 13 gives +inf, 1010 gives -inf, 2007 gives NaN.
bool isBad (int64_t i) { return i % 997 == 13 || (i >= 30000 && i < 30010); }
float badValue (int64_t i) { return i % 3 == 0 ? std::nanf ("") : (i % 3 == 1 ? inf : -inf); }

// Each call builds its own driver, so no state passes between runs. The right channel is appended
// to the left, which lets one loop compare both.
std::vector<float> runWith (int source, int detMode, int stereo, bool poisonMain, bool poisonSc, bool zeroBad)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::source, (float) source);
    d.set (vs::param::detMode, (float) detMode);
    d.set (vs::param::stereo, (float) stereo);
    auto mainAt = [&] (int64_t i, int ch) { return poisonMain && isBad (i) ? (zeroBad ? 0.0f : badValue (i)) : mainSignal (i, ch); };
    auto scAt = [&] (int64_t i, int ch) { return poisonSc && isBad (i) ? (zeroBad ? 0.0f : badValue (i)) : scSignal (i, ch); };
    d.runBlocks (60000, mainAt, scAt);
    std::vector<float> out (d.outL);
    out.insert (out.end(), d.outR.begin(), d.outR.end());
    return out;
}
} // namespace

TEST (EngineNonFinite, BadSamplesCountAsSilenceWhereTheyEnter)
{
    // NaN and infinity on the inputs give exactly the output of zeros in their place.
    for (int source : { 0, 3 })
        for (int detMode : { 0, 1 })
            for (int stereo : { 0, 1, 2 })
            {
                const auto poisoned = runWith (source, detMode, stereo, true, true, false);
                const auto clean = runWith (source, detMode, stereo, true, true, true);
                ASSERT_EQ (poisoned.size(), clean.size());
                // The comparison is exact, and since NaN never equals NaN, a NaN that reaches the
                // output fails here too.
                for (size_t i = 0; i < clean.size(); ++i)
                    ASSERT_EQ (poisoned[i], clean[i]) << "sample " << i << " source " << source << " mode " << detMode;
            }
}

TEST (EngineNonFinite, HugeInputsKeepTheOutputFiniteAndRecover)
{
    ProcessorDriver d (48000.0, 256);
    d.set (vs::param::stereo, 1.0f);
    d.set (vs::param::scGain, 24.0f);
    d.set (vs::param::outGain, 24.0f);
    d.set (vs::param::listen, 0.0f);
    // 3.0e38 is finite but close to the float limit of about 3.4e38, so a gain of 24 dB (about
    // 15.8 times) overflows it. The opposite signs make left minus right overflow as well.
    auto huge = [] (int64_t i, int ch) { return i < 2000 ? (ch ? -3.0e38f : 3.0e38f) : mainSignal (i, ch); };
    auto hugeSc = [] (int64_t i, int) { return i < 2000 ? 3.0e38f : scSignal (i, 0); };
    d.runBlocks (48000 * 4, huge, hugeSc);
    for (float v : d.outL)
        ASSERT_TRUE (std::isfinite (v));
    // Once the huge part has left the windows, the detector fires on the kicks again.
    const int before = d.proc->engine.display.triggerCount.load();
    d.runBlocks (48000, huge, hugeSc);
    // 48000 samples span four kick periods of 12000; at least three must be counted.
    EXPECT_GE (d.proc->engine.display.triggerCount.load() - before, 3);
}

TEST (EngineNonFinite, NonFiniteParametersCountAsTheirDefaults)
{
    for (const float bad : { std::nanf (""), inf, -inf })
    {
        ProcessorDriver poisoned (48000.0, 256), clean (48000.0, 256);
        for (auto* param : poisoned.proc->getParameters())
            poisoned.setRaw (dynamic_cast<juce::RangedAudioParameter&> (*param).paramID.toRawUTF8(), bad);
        poisoned.runBlocks (30000, mainSignal, scSignal);
        clean.runBlocks (30000, mainSignal, scSignal);
        ASSERT_EQ (poisoned.outL, clean.outL) << bad;
        EXPECT_EQ (poisoned.proc->engine.display.triggerCount.load(), clean.proc->engine.display.triggerCount.load());
        // Without this, two runs that never trigger would pass the comparison above.
        EXPECT_GT (clean.proc->engine.display.triggerCount.load(), 0);
        EXPECT_DOUBLE_EQ (poisoned.proc->curveLengthMs.load(), 200.0);
    }
}

TEST (EngineNonFinite, NonFiniteHostTransportIsIgnored)
{
    ProcessorDriver d;
    d.set (vs::param::source, 2.0f);
    d.set (vs::param::lenMode, 4.0f);
    d.playHead.reportsPosition = true;
    d.playHead.info.setIsPlaying (true);
    d.playHead.info.setBpm (std::nan (""));
    d.playHead.info.setPpqPosition (inf);
    d.playHead.info.setPpqPositionOfLastBarStart (std::nan (""));
    d.runBlocks (4096, mainSignal, scSignal);
    // A quarter note at the 120 bpm fallback: 60000 / 120 = 500 ms.
    EXPECT_DOUBLE_EQ (d.proc->curveLengthMs.load(), 500.0);
    EXPECT_FALSE (d.proc->engine.display.tempoValid.load());
    EXPECT_EQ (d.proc->engine.display.triggerCount.load(), 0);
    for (float v : d.outL)
        ASSERT_TRUE (std::isfinite (v));
}
