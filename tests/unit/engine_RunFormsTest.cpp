/*
 * Runs each engine stage twice over the same input, once in runs of varying length and once sample
 * by sample through a reference, and demands identical bits. Each reference is built from the
 * stage, or from a value it holds, after setup and before any audio, so that both start alike.
 * Later setting changes must reach both at the same sample. Where a stage carries state from run
 * to run, several tests also compare that state at the end, because a difference there might not
 * have shown in the output yet.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include "engine/Crossover.h"
#include "engine/DelayLines.h"
#include "engine/OutputStage.h"
#include "engine/Ring.h"
#include "engine/ScopeHistory.h"
#include "support/SampleOracles.h"

// The sample loop uses run forms of the stages (several samples per call, channel pairs side by
// side); each must give every bit a plain per-sample form gives, including zeros of either sign.
namespace
{
// Comparing bytes tells 0.0 from -0.0, which == treats as equal, and accepts two NaNs with the
// same bits, which == rejects.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Audio-like values with exact zeros of both signs and a few large ones mixed in.
std::vector<float> testSignal (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
    {
        // On average one value in sixteen is 0.0, one is -0.0 and one is scaled up to 30000; the
        // rest stay within -1 to 1. The seed fixes the sequence, so a failing index can be
        // reproduced.
        const unsigned pick = rng() % 16;
        v[i] = pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? u (rng) * 3.0e4f : u (rng);
    }
    return v;
}

// Run lengths a block is cut into, odd ones included.
const int runLengths[] { 64, 1, 3, 64, 17, 2, 64, 63, 5 };
} // namespace

TEST (EngineRunForms, SplitRunMatchesTheSampleFormWhileTheCutoffsGlide)
{
    vs::BandSplit perRun;
    perRun.updateCoefficients ({ 150.0f, 2500.0f }, 44100.0);
    // Built after the first coefficients are set and before any run, so both forms begin from the
    // same settings.
    vstest::ReferenceSplit perSample (perRun);
    const auto l = testSignal (4000, 1), r = testSignal (4000, 2);
    // New settings now and then, some before a glide has ended; glides of 1 to 50 ms.
    const vs::SplitParams settings[] { { 3000.0f, 1000.0f }, { 30.0f, 16000.0f }, { 400.0f, 1200.0f } };
    size_t i = 0;
    // The longest run is 64, the size of the local buffers. Stopping once 64 or fewer samples
    // remain keeps every run inside the signal whatever its length; the tail is left unused. The
    // nine lengths add up to 283, so run boundaries keep shifting against the signal. The other
    // tests use the same loop.
    for (int pass = 0; i + 64 < l.size(); ++pass)
    {
        if (pass % 40 == 5 || pass % 40 == 12)
        {
            // Passes 5 and 12 pick the first entry, 45 and 52 the third, 85 and 92 the second. The
            // later pass of each pair sets the same target again: pass 5 starts at sample 149 and
            // pass 12 at 351, about 4.6 ms later.
            const auto& p = settings[(size_t) (pass / 20) % 3];
            perRun.updateCoefficients (p, 44100.0);
            // Must happen before the same sample as in perRun, or the two glides would start apart
            // and the bits would differ from there on.
            perSample.sections.updateCoefficients (p, 44100.0);
        }
        const int n = runLengths[pass % 9];
        float dry[64][2], low[64][2], mid[64][2], high[64][2], mix[64][2];
        for (int k = 0; k < n; ++k)
        {
            dry[k][0] = l[i + (size_t) k];
            dry[k][1] = r[i + (size_t) k];
        }
        perRun.processRun (dry, n, low, mid, high, mix);
        for (int k = 0; k < n; ++k)
        {
            float expectLow[2], expectMid[2], expectHigh[2], expectMix[2];
            perSample.step (dry[k], expectLow, expectMid, expectHigh, expectMix);
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_TRUE (sameBits (low[k][ch], expectLow[ch])) << i + (size_t) k;
                ASSERT_TRUE (sameBits (mid[k][ch], expectMid[ch])) << i + (size_t) k;
                ASSERT_TRUE (sameBits (high[k][ch], expectHigh[ch])) << i + (size_t) k;
                ASSERT_TRUE (sameBits (mix[k][ch], expectMix[ch])) << i + (size_t) k;
            }
        }
        i += (size_t) n;
    }
}

TEST (EngineRunForms, DelayRunMatchesTheSampleFormThroughChangesAndWraps)
{
    vs::DelayLines perRun;
    perRun.prepare (8000.0, 64);   // a short line, so the taps wrap often
    // The fade length is read after prepare, so the reference fades over the length the prepared
    // line really uses.
    vstest::ReferenceDelay perSample (perRun.fadeLength);
    auto l = testSignal (6000, 3), r = testSignal (6000, 4), sc = testSignal (6000, 5);
    // The two forms must also agree on what they make of an infinity and a NaN, here on
    // neighbouring samples of different channels.
    l[100] = std::numeric_limits<float>::infinity();
    r[101] = std::nanf ("");
    const int delays[] { 0, 0, 12, 12, 12, 80, 80, 3, 3, 3, 3, 160, 160, 160, 1 };
    size_t i = 0;
    for (int pass = 0; i + 64 < l.size(); ++pass)
    {
        const int n = runLengths[pass % 9];
        // Each entry lasts four passes, which is 73 to 196 samples depending on the run lengths
        // they cover. Repeated entries hold a delay for longer, so changes arrive at uneven
        // distances.
        const int delay = delays[(pass / 4) % 15];
        const float* in[2] { l.data() + i, r.data() + i };
        float dry[64][2], scOut[64];
        perRun.processRun<2> (delay, in, sc.data() + i, n, dry, scOut);
        for (int k = 0; k < n; ++k)
        {
            const size_t at = i + (size_t) k;
            float expectL, expectR, expectSc;
            perSample.step (delay, l[at], r[at], sc[at], expectL, expectR, expectSc);
            ASSERT_TRUE (sameBits (dry[k][0], expectL)) << at;
            ASSERT_TRUE (sameBits (dry[k][1], expectR)) << at;
            ASSERT_TRUE (sameBits (scOut[k], expectSc)) << at;
        }
        i += (size_t) n;
    }
}

TEST (EngineRunForms, RingRunMatchesTheSampleForm)
{
    struct Case { int carrier; float bias; float tone; };
    for (const Case c : { Case { 0, 0.0f, 20000.0f }, Case { 1, 0.3f, 2000.0f }, Case { 1, 1.0f, 19998.0f } })
    {
        vs::Ring perRun;
        perRun.reset (48000.0);
        perRun.beginBlock ({ true, c.carrier, 0.6f, c.bias, { 1.0f, 0.7f, 0.5f, 1.0f }, c.tone }, 48000.0);
        perRun.setSmoothing (1.25f, 48000.0);
        // Taken after reset, beginBlock and setSmoothing, so the reference starts with the same
        // settings and smoothing.
        vstest::ReferenceRing perSample (perRun);
        const auto sc = testSignal (3000, 6), l = testSignal (3000, 7), r = testSignal (3000, 8), curve = testSignal (3000, 9);
        size_t i = 0;
        for (int pass = 0; i + 64 < sc.size(); ++pass)
        {
            const int n = runLengths[pass % 9];
            float modulator[64], ringNow[64] {}, curves[64], pairs[2][64][2];
            for (int k = 0; k < n; ++k)
            {
                // testSignal reaches 30000 in size, so the curve is folded to positive and capped
                // at 1: -0.4 becomes 0.4 and 2500 becomes 1.
                curves[k] = std::fabs (curve[i + (size_t) k]) > 1.0f ? 1.0f : std::fabs (curve[i + (size_t) k]);
                for (int b = 0; b < 2; ++b)
                {
                    // The left input of the second pair is doubled, so mixing up the two bands
                    // changes the result.
                    pairs[b][k][0] = l[i + (size_t) k] * (float) (b + 1);
                    pairs[b][k][1] = r[i + (size_t) k];
                }
            }
            perRun.carrierRun (sc.data() + i, n, modulator);
            // Both bandRun calls work in place on their pairs and share ringNow, which starts at
            // zero. It is therefore compared only after the reference has done both bands too.
            perRun.bandRun (1, curves, modulator, n, pairs[0], ringNow);
            perRun.bandRun (2, curves, modulator, n, pairs[1], ringNow);
            for (int k = 0; k < n; ++k)
            {
                // The reference's band takes no modulator argument, so carrier has to be called
                // first for each sample.
                ASSERT_TRUE (sameBits (modulator[k], perSample.carrier (sc[i + (size_t) k])));
                for (int b = 0; b < 2; ++b)
                {
                    float left = l[i + (size_t) k] * (float) (b + 1), right = r[i + (size_t) k];
                    perSample.band (b + 1, curves[k], left, right);
                    ASSERT_TRUE (sameBits (pairs[b][k][0], left)) << i + (size_t) k;
                    ASSERT_TRUE (sameBits (pairs[b][k][1], right)) << i + (size_t) k;
                }
                ASSERT_TRUE (sameBits (ringNow[k], perSample.ringNow)) << i + (size_t) k;
            }
            i += (size_t) n;
        }
        // Only bands 1 and 2 were run. Checking all four also shows that the state of bands 0 and
        // 3 still agrees.
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_TRUE (sameBits (perRun.ringSmoothers[b].value, perSample.stage.ringSmoothers[b].value));
            EXPECT_TRUE (sameBits (perRun.toneState[b][0], perSample.stage.toneState[b][0]));
            EXPECT_TRUE (sameBits (perRun.toneState[b][1], perSample.stage.toneState[b][1]));
        }
        EXPECT_TRUE (sameBits (perRun.carrierPeak, perSample.stage.carrierPeak));
    }
}

TEST (EngineRunForms, ScopeRunMatchesTheSampleForm)
{
    struct Case { bool tempoValid; bool duckOn; bool ring; };
    for (const Case c : { Case { true, true, false }, Case { false, true, true }, Case { false, false, false } })
    {
        auto perSample = std::make_unique<vs::ScopeHistory>();
        auto perRun = std::make_unique<vs::ScopeHistory>();
        for (auto* scope : { perSample.get(), perRun.get() })
            scope->beginBlock (c.tempoValid, 6.5, 4.0, 4.0, 2000.0, 48000.0);   // short columns: many complete
        const auto out = testSignal (5000, 10), sc = testSignal (5000, 11), gain = testSignal (5000, 12);
        bool landedSample = false, landedRun = false;
        size_t i = 0;
        for (int pass = 0; i + 64 < out.size(); ++pass)
        {
            const int n = runLengths[pass % 9];
            float outPairs[64][2], ring[64];
            bool hits[64] {};
            for (int k = 0; k < n; ++k)
            {
                outPairs[k][0] = out[i + (size_t) k];
                // The reference takes one output value per sample while the run form takes pairs,
                // so the left side alone carries the signal.
                outPairs[k][1] = 0.0f;
                ring[k] = std::fabs (gain[i + (size_t) k]);
                // A spacing of 97 puts hits at changing places in the runs: sample 97 is index 29
                // of the run starting at 68, and sample 194 is index 43 of the run starting at
                // 151.
                hits[k] = (i + (size_t) k) % 97 == 0;
            }
            // Without ring the run form gets a null pointer and the reference gets 0.0 for each
            // sample; both must leave the same history. landedRun lives outside the loop because a
            // column can span several runs.
            perRun->columnRun (outPairs, sc.data() + i, gain.data() + i, c.duckOn, c.ring ? ring : nullptr, hits, n, landedRun);
            for (int k = 0; k < n; ++k)
            {
                // The flag is raised before the step, so a hit counts for the column its own
                // sample belongs to.
                if (hits[k])
                    landedSample = true;
                vstest::referenceColumnStep (*perSample, out[i + (size_t) k], sc[i + (size_t) k], gain[i + (size_t) k],
                                             c.duckOn, c.ring ? ring[k] : 0.0f, landedSample);
            }
            ASSERT_EQ (perRun->scopeWriteColumn, perSample->scopeWriteColumn);
            ASSERT_EQ (landedRun, landedSample);
            i += (size_t) n;
        }
        EXPECT_EQ (std::memcmp (perRun->scopeOutPeak, perSample->scopeOutPeak, sizeof perRun->scopeOutPeak), 0);
        EXPECT_EQ (std::memcmp (perRun->scopeScPeak, perSample->scopeScPeak, sizeof perRun->scopeScPeak), 0);
        EXPECT_EQ (std::memcmp (perRun->scopeMinGain, perSample->scopeMinGain, sizeof perRun->scopeMinGain), 0);
        EXPECT_EQ (std::memcmp (perRun->scopeRingMax, perSample->scopeRingMax, sizeof perRun->scopeRingMax), 0);
        EXPECT_EQ (std::memcmp (perRun->scopeHit, perSample->scopeHit, sizeof perRun->scopeHit), 0);
        EXPECT_EQ (perRun->state.lastColumn, perSample->state.lastColumn);
    }
}

TEST (EngineRunForms, OutputRunMatchesTheSampleForm)
{
    struct Case { float mix; float outGainDb; bool listen; bool bypass; bool firstBlock; };
    const Case cases[] { { 1.0f, 0.0f, false, false, true }, { 1.0f, 0.0f, false, false, false },
                         { 0.35f, -3.0f, false, false, true }, { 1.0f, 6.0f, true, false, true },
                         { 0.8f, 0.0f, false, true, false }, { 1.0f, 0.0f, true, true, false } };
    for (const Case& c : cases)
    {
        vs::OutputStage perRun;
        perRun.prepare (48000.0);
        perRun.firstBlock = c.firstBlock;   // false: the bypass fades from where it stands
        perRun.beginBlock ({ c.bypass, c.mix, c.outGainDb, c.listen });
        // Comes after beginBlock, so the reference takes over the block's settings and the point
        // the bypass fade starts from.
        vstest::ReferenceOutput perSample (perRun);
        const auto dry = testSignal (600, 13), mixDry = testSignal (600, 14), processed = testSignal (600, 15),
                   sc = testSignal (600, 16);
        size_t i = 0;
        for (int pass = 0; i + 64 < dry.size(); ++pass)
        {
            const int n = runLengths[pass % 9];
            float d[64][2], m[64][2], pr[64][2], out[64][2];
            for (int k = 0; k < n; ++k)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // The right channel is twice the left, and dry, mixDry and processed use
                    // different seeds, so a swapped channel or a swapped input shows up.
                    d[k][ch] = dry[i + (size_t) k] * (float) (ch + 1);
                    m[k][ch] = mixDry[i + (size_t) k] * (float) (ch + 1);
                    pr[k][ch] = processed[i + (size_t) k] * (float) (ch + 1);
                }
            perRun.outputRun (d, m, pr, sc.data() + i, n, out);
            for (int k = 0; k < n; ++k)
            {
                float expected[2];
                perSample.step (d[k], m[k], pr[k], sc[i + (size_t) k], expected);
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_TRUE (sameBits (out[k][ch], expected[ch])) << i + (size_t) k;
            }
            i += (size_t) n;
        }
        // The fade position carries into the next call, so it has to match even where the last
        // outputs already do.
        EXPECT_TRUE (sameBits (perRun.bypassSmoother.value, perSample.fade.value));
    }
}
