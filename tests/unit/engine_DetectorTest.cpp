/*
 * Checks how the detector derives its settings and when it fires. prepare() sets what depends on
 * the sample rate and updateBlock() the values that follow the parameters; both run before samples
 * go in. The firing tests push synthetic signals through sample by sample and look at the trigger
 * positions, while the long comparison feeds blocks of up to 256 samples to processRun() next to a
 * reference with exact sums. Some tests read or preset the detector's state directly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "engine/Detector.h"
#include "support/KeyMaterial.h"
#include "support/OneSample.h"
#include "support/ReferenceDetector.h"

namespace
{
vs::Detector preparedDetector (double sr = 48000.0, vs::DetectorParams p = vs::defaultBlockParams().detector)
{
    vs::Detector d;
    d.prepare (sr);
    d.updateBlock (p);
    return d;
}

// A short 2 kHz burst (a "hit") starting at sample `start`, silence elsewhere.
float burstAt (int i, int start)
{
    const int k = i - start;
    if (k < 0 || k >= 200)
        return 0.0f;
    return 0.8f * (float) std::sin (2.0 * 3.141592653589793 * 2000.0 * k / 48000.0);
}

// Feeds one sample at a time and returns the positions that fired, counted from the start of this
// call. State stays in d, so a later call goes on from where the last one ended.
std::vector<int> triggerSamples (vs::Detector& d, int length, std::function<float (int)> sc)
{
    std::vector<int> fired;
    for (int i = 0; i < length; ++i)
    {
        bool active = false;
        if (vstest::detectOne (d, sc (i), active))
            fired.push_back (i);
    }
    return fired;
}
} // namespace

TEST (EngineDetector, PrepareScalesWindowsWithTheRate)
{
    // Lengths grow with the rate and the slow coefficient shrinks: 44100 / 48000 = 0.91875, so
    // 2048 becomes 1881.6, rounded to 1882, 125 becomes 114.8, rounded to 115, and 1/1000 becomes
    // 1/918.75.
    struct Case { double sr; int rms; int sustain; float slow; };
    for (const auto c : { Case { 48000.0, 2048, 125, 0.001f }, Case { 96000.0, 4096, 250, 0.0005f },
                          Case { 44100.0, 1882, 115, (float) (1.0 / 918.75) } })
    {
        const auto d = preparedDetector (c.sr);
        EXPECT_EQ (d.settings.rmsLength, c.rms) << c.sr;
        EXPECT_EQ (d.settings.sustainLength, c.sustain) << c.sr;
        EXPECT_EQ ((int) d.rmsWindow.size(), c.rms);
        EXPECT_FLOAT_EQ (d.settings.slowCoef, c.slow);
    }
}

TEST (EngineDetector, BlockValuesFollowSensitivityThresholdAndHold)
{
    auto p = vs::defaultBlockParams().detector;
    p.sens = 1.0f;
    auto d = preparedDetector (48000.0, p);
    EXPECT_FLOAT_EQ (d.settings.releaseCoef, (float) std::exp (-1.0 / 200.0));
    EXPECT_FLOAT_EQ (d.settings.sustainThreshold, 0.08f);
    EXPECT_EQ (d.settings.holdSamples, 2400);
    EXPECT_NEAR (d.settings.threshRatio, 1.1337f, 1e-4);

    p.sens = 0.0f;
    p.thresh = 12.0f;
    p.hold = 5.0f;
    d.updateBlock (p);
    EXPECT_FLOAT_EQ (d.settings.releaseCoef, (float) std::exp (-1.0 / 20000.0));
    EXPECT_FLOAT_EQ (d.settings.sustainThreshold, 0.3f);
    EXPECT_EQ (d.settings.holdSamples, 240);
    // thresh is in dB: 10^(12 / 20) = 3.981, and 0.1 dB gives 1.0116 below.
    EXPECT_NEAR (d.settings.threshRatio, 3.981f, 1e-3);

    p.thresh = 0.1f;
    d.updateBlock (p);
    EXPECT_NEAR (d.settings.threshRatio, 1.0116f, 1e-4);
}

TEST (EngineDetector, HighPassIsClampedBelowNyquist)
{
    auto p = vs::defaultBlockParams().detector;
    // 5000 Hz lies above the 4000 Hz Nyquist limit of this rate, where the tangent below would
    // turn negative. The cutoff used instead is 0.49 * 8000 = 3920 Hz.
    p.detHpf = 5000.0f;
    const auto d = preparedDetector (8000.0, p);
    // Butterworth high-pass at 3920 Hz: K = tan(pi 3920 / 8000).
    const double k = std::tan (3.141592653589793 * 3920.0 / 8000.0);
    const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    EXPECT_DOUBLE_EQ (d.state.hpf.b0, n);
    EXPECT_DOUBLE_EQ (d.state.hpf.a1, 2.0 * (k * k - 1.0) * n);
    // The requested value is remembered, not the clamped one.
    EXPECT_FLOAT_EQ (d.lastHpfHz, 5000.0f);
}

TEST (EngineDetector, HoldKeepsTheNextTriggerAtLeastHoldSamplesAway)
{
    // 50 ms at 48 kHz is 2400 samples: a second hit 2400 samples later fires on the same
    // relative sample; one 2399 samples later is held off and cannot fire before 2400.
    struct Case { int gap; int expectedDistance; };
    for (const auto c : { Case { 2400, 2400 }, Case { 2399, 2400 }, Case { 3000, 3000 } })
    {
        auto d = preparedDetector();
        // A burst lasts 200 samples, so the two hits stay apart at all three gaps.
        const auto fired = triggerSamples (d, 20000, [c] (int i) { return burstAt (i, 1000) + burstAt (i, 1000 + c.gap); });
        ASSERT_EQ (fired.size(), 2u) << "gap " << c.gap;
        EXPECT_EQ (fired[1] - fired[0], c.expectedDistance) << "gap " << c.gap;
    }
}

TEST (EngineDetector, SteadyToneStopsFiringOnceTheReferenceCaughtUp)
{
    auto d = preparedDetector();
    const auto fired = triggerSamples (d, 48000 * 3, [] (int i) { return 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 3000.0 * i / 48000.0); });
    ASSERT_FALSE (fired.empty());
    // Three seconds are fed, but the last trigger has to fall within the first one.
    EXPECT_LT (fired.back(), 48000) << "a steady tone keeps firing";
}

TEST (EngineDetector, SilenceNeverFiresAndRearms)
{
    auto d = preparedDetector();
    // Disarmed by hand; silence has to arm it again without causing a trigger.
    d.state.armed = false;
    EXPECT_TRUE (triggerSamples (d, 5000, [] (int) { return 0.0f; }).empty());
    EXPECT_TRUE (d.state.armed);
    EXPECT_FLOAT_EQ (d.state.compareLevel, 1.0f);
}

TEST (EngineDetector, SustainedFiresOnceAndStaysActiveWhileLoud)
{
    auto p = vs::defaultBlockParams().detector;
    p.detMode = 1;
    auto d = preparedDetector (48000.0, p);
    int fires = 0, lastActive = -1;
    for (int i = 0; i < 20000; ++i)
    {
        bool active = false;
        const float x = i < 10000 ? 0.5f : 0.0f;
        fires += vstest::detectOne (d, x, active) ? 1 : 0;
        if (active)
            lastActive = i;
    }
    EXPECT_EQ (fires, 1);
    EXPECT_GE (lastActive, 10000);
    // The window holds 125 samples at this rate, so at sample 10124 it covers 10000 to 10124, all
    // zeros, and the active state has to be over.
    EXPECT_LT (lastActive, 10125);
}

TEST (EngineDetector, TransientModeClearsTheSustainedStateSoSwitchingFiresOnce)
{
    auto d = preparedDetector();
    bool active = true;
    // Preset as if sustained mode had been left during a loud signal. One transient-mode sample
    // has to clear it, since a leftover active state would swallow the first trigger after
    // switching back.
    d.state.sustainActive = true;
    vstest::detectOne (d, 0.5f, active);
    EXPECT_FALSE (active);
    EXPECT_FALSE (d.state.sustainActive);
}

// Loud hits, hot keys and huge samples must leave no trace in the window sums once they have left
// the windows: the detector's sums stay those of an exact sum of the windows' entries, and it fires
// where a detector with exact sums fires, wherever its windows' laps fall (the leading silence).
TEST (EngineDetector, WindowSumsAndTriggersMatchExactSums)
{
    using Key = vstest::KeyMaterial;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto kind : { Key::longKicks, Key::kicksAndNoise, Key::hotKicks, Key::hugeInKickTail, Key::hugeInBurst })
            for (const int phase : { 0, 1, 2 })
            {
                const Key key { kind, rate };
                auto p = vs::defaultBlockParams().detector;
                p.detMode = key.sustained() ? 1 : 0;
                auto d = preparedDetector (rate, p);
                vstest::ReferenceDetector exact (d);
                // Shifts the key against the windows' laps: phase 1 at 48 kHz gives 64 * 2048 / 3
                // = 43690 zeros, 21 and a third laps of the 2048-sample window.
                const int64_t leading = (int64_t) phase * 64 * d.settings.rmsLength / 3;
                const int64_t length = leading + (int64_t) std::lround (3.5 * rate);

                std::vector<int64_t> fired, expected;
                double worstError = 0.0;
                constexpr int block = 256;
                float sc[block];
                bool fire[block], active[block];
                for (int64_t start = 0; start < length; start += block)
                {
                    const int n = (int) std::min<int64_t> (block, length - start);
                    for (int k = 0; k < n; ++k)
                        sc[k] = key (start + k - leading);
                    d.updateBlock (p);
                    d.processRun (sc, n, fire, active);
                    for (int k = 0; k < n; ++k)
                    {
                        if (fire[k])
                            fired.push_back (start + k);
                        if (exact.step (sc[k]))
                            expected.push_back (start + k);
                    }
                    // Only the sum that the key's mode relies on is compared, once per block.
                    const double want = key.sustained() ? exact.sustainSum.value() : exact.rmsSum.value();
                    const double kept = key.sustained() ? d.state.sustainSum : d.state.rmsSum;
                    // Relative error, except where the exact sum is 0: there the kept sum itself
                    // is the error, which avoids a division by zero and still limits the residue
                    // to 1e-12.
                    worstError = std::max (worstError, want > 0.0 ? std::fabs (kept - want) / want : std::fabs (kept));
                }
                const auto what = ::testing::Message() << Key::name (kind) << " at " << rate << " Hz, phase " << phase;
                // Two empty lists would match as well, so a minimum number of hits is required.
                EXPECT_GE (expected.size(), 6u) << what;
                EXPECT_EQ (fired, expected) << what;
                EXPECT_LT (worstError, 1e-12) << what;
            }
}

TEST (EngineDetector, HugeAndNonFiniteValuesNeverPoisonTheState)
{
    for (const int mode : { 0, 1 })
    {
        auto p = vs::defaultBlockParams().detector;
        p.detMode = mode;
        // 24 dB is a factor of about 15.8, which takes 3e38 past the largest float, about 3.4e38.
        p.scGain = 24.0f;
        auto d = preparedDetector (48000.0, p);
        for (int i = 0; i < 300; ++i)
        {
            bool a;
            vstest::detectOne (d, i % 2 ? 3.0e38f : -3.0e38f, a);
        }
        // One second of zeros is far longer than both windows, 2048 and 125 samples, so the huge
        // values have left them.
        for (int i = 0; i < 48000; ++i)
        {
            bool a;
            vstest::detectOne (d, 0.0f, a);
        }
        EXPECT_TRUE (std::isfinite (d.state.rmsSum)) << mode;
        EXPECT_TRUE (std::isfinite (d.state.sustainSum)) << mode;
        EXPECT_TRUE (std::isfinite (d.state.hpf.s1) && std::isfinite (d.state.hpf.s2)) << mode;
        EXPECT_TRUE (std::isfinite (d.state.envFiltered) && std::isfinite (d.state.envShaped)) << mode;
        // And it still detects an ordinary hit afterwards.
        if (mode == 0)
        {
            EXPECT_FALSE (triggerSamples (d, 30000, [] (int i) { return burstAt (i, 25000); }).empty());
        }
    }
}
