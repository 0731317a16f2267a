#pragma once
#include "engine/Crossover.h"
#include "engine/DelayLines.h"
#include "engine/Detector.h"
#include "engine/Ring.h"
#include "engine/ScopeHistory.h"

namespace vstest
{
// One sample through a stage's run form, for tests that follow a stage sample by sample.

// Returns whether the detector fires; `active` receives the sustained detector's state.
inline bool detectOne (vs::Detector& d, float scMono, bool& active)
{
    bool fire = false;
    d.processRun (&scMono, 1, &fire, &active);
    return fire;
}

// The scope's column step for one sample with its ring amount and the envelope's hit flag.
inline void columnOne (vs::ScopeHistory& scope, float outSample, float scDelayed, float meterGain, bool duckOn,
                       float ringNow, bool& hitLanded)
{
    const float out[1][2] { { outSample, outSample } };
    const bool noHit[1] { false };
    scope.columnRun (out, &scDelayed, &meterGain, duckOn, &ringNow, noHit, 1, hitLanded);
}

// The delayed signals of one sample.
struct Delayed
{
    float dry[2] { 0.0f, 0.0f };
    float scDelayed = 0.0f;
};

// One sample through the delay lines; `in` holds `channels` (0..2) input samples.
inline Delayed delayOne (vs::DelayLines& lines, int targetDelay, const float* in, int channels, float scMono)
{
    const float* inputs[2] { in, in + 1 };
    float dry[1][2];
    Delayed out;
    if (channels >= 2)
        lines.processRun<2> (targetDelay, inputs, &scMono, 1, dry, &out.scDelayed);
    else if (channels == 1)
        lines.processRun<1> (targetDelay, inputs, &scMono, 1, dry, &out.scDelayed);
    else
        lines.processRun<0> (targetDelay, inputs, &scMono, 1, dry, &out.scDelayed);
    out.dry[0] = dry[0][0];
    out.dry[1] = dry[0][1];
    return out;
}

// The ring stage one sample at a time: carrier() forms the sample's modulator, band() rings one
// band's pair with it; ringNow is the largest amount of the bands rung in this sample.
struct RingSample
{
    vs::Ring& ring;
    float modulator = 0.0f;
    float ringNow = 0.0f;

    float carrier (float scDelayed)
    {
        ring.carrierRun (&scDelayed, 1, &modulator);
        ringNow = 0.0f;
        return modulator;
    }

    void band (int b, float curveValue, float& left, float& right)
    {
        float pair[1][2] { { left, right } };
        ring.bandRun (b, &curveValue, &modulator, 1, pair, &ringNow);
        left = pair[0][0];
        right = pair[0][1];
    }
};

// One sample of both channels through the band split: bandSignal[1..3] receive the low, mid
// and high bands, mixDry their sum.
inline void splitOne (vs::BandSplit& split, const float (&dry)[2], float (&bandSignal)[4][2], float (&mixDry)[2])
{
    const float in[1][2] { { dry[0], dry[1] } };
    float low[1][2], mid[1][2], high[1][2], mix[1][2];
    split.processRun (in, 1, low, mid, high, mix);
    for (int ch = 0; ch < 2; ++ch)
    {
        bandSignal[1][ch] = low[0][ch];
        bandSignal[2][ch] = mid[0][ch];
        bandSignal[3][ch] = high[0][ch];
        mixDry[ch] = mix[0][ch];
    }
}
} // namespace vstest
