#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>
#include "engine/Crossover.h"
#include "engine/OutputStage.h"
#include "engine/Ring.h"
#include "engine/ScopeHistory.h"

// Plain one-sample-at-a-time forms of stages whose production code works on runs, written from
// the stages' described behaviour, as references the run forms must match bit for bit.
namespace vstest
{
// Delay lines that keep the whole input history: the output of sample t is the input of
// t - delay (0 before the first sample). A delay change fades linearly from the old tap to the
// new one over fadeLength samples; a change during the first half of a fade keeps fading from
// the tap that fade started at, which is still the louder one.
struct ReferenceDelay
{
    int fadeLength = 480;
    std::vector<float> left, right, sidechain;
    int delay = -1;
    int fadeFrom = -1;
    int fadeRemaining = 0;

    explicit ReferenceDelay (int fadeSamples) : fadeLength (fadeSamples) {}

    // One sample of a stereo pair and the sidechain; non-finite main samples enter as 0.
    void step (int targetDelay, float l, float r, float sc, float& dryL, float& dryR, float& scDelayed)
    {
        auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        left.push_back (finite (l));
        right.push_back (finite (r));
        sidechain.push_back (sc);

        if (delay < 0)
            delay = targetDelay;
        if (targetDelay != delay)
        {
            const bool inFirstHalf = fadeRemaining > 0 && 2 * fadeRemaining > fadeLength;
            if (! inFirstHalf)
                fadeFrom = delay;
            delay = targetDelay;
            fadeRemaining = fadeLength;
        }

        const auto now = (long) left.size() - 1;
        auto tap = [now] (const std::vector<float>& line, int d) { return now - d >= 0 ? line[(size_t) (now - d)] : 0.0f; };
        auto blend = [&] (const std::vector<float>& line)
        {
            const float newTap = tap (line, delay);
            if (fadeRemaining == 0)
                return newTap;
            const float frac = (float) fadeRemaining / (float) fadeLength;
            return newTap + (tap (line, fadeFrom) - newTap) * frac;
        };
        dryL = blend (left);
        dryR = blend (right);
        scDelayed = blend (sidechain);
        if (fadeRemaining > 0)
            --fadeRemaining;
    }
};

// The output stage for one sample: the bypass fade steps first, then each channel is
// wet = (mixDry + (processed - mixDry) x mix) x gain (the sidechain instead while listening),
// out = dry + (wet - dry) x fade, with a non-finite result written as 0.
struct ReferenceOutput
{
    vs::Smoother fade;
    float target = 1.0f;
    float mix = 1.0f;
    float gain = 1.0f;
    bool listen = false;

    explicit ReferenceOutput (const vs::OutputStage& settings)
        : fade (settings.bypassSmoother), target (settings.bypassTarget), mix (settings.mix),
          gain (settings.outGainLin), listen (settings.listen)
    {
    }

    void step (const float (&dry)[2], const float (&mixDry)[2], const float (&processed)[2], float sc, float (&out)[2])
    {
        const float v = fade.step (target);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float wet = listen ? sc : (mixDry[ch] + (processed[ch] - mixDry[ch]) * mix) * gain;
            const float o = dry[ch] + (wet - dry[ch]) * v;
            out[ch] = std::fabs (o) <= FLT_MAX ? o : 0.0f;
        }
    }
};

// The scope's column step for one sample, on a history whose block values were set by its
// beginBlock. The sample's column is the bar position (host tempo) or the free-running sample
// counter scaled to the 4096 columns; when the column moves on, the gathered peaks, minimum
// gain, ring maximum and hit flag are stored at the previous column, which becomes the last
// written one, and gathering starts over.
inline void referenceColumnStep (vs::ScopeHistory& h, float out, float sc, float meterGain, bool duckOn, float ringNow,
                                 bool& hitLanded)
{
    constexpr int columns = vs::ScopeHistory::numColumns;
    auto& s = h.state;
    std::int32_t column = 0;
    if (h.block.tempoValid)
    {
        const double position = s.barPhase * columns;
        column = ! (position > 0.0) ? 0 : (position >= columns ? columns - 1 : (std::int32_t) position);
        s.barPhase += h.block.barPhaseStep;
        if (s.barPhase >= 1.0)
            s.barPhase -= 1.0;
    }
    else
    {
        column = (std::int32_t) std::min<std::int64_t> ((std::int64_t) s.scopeCounter * columns / h.block.barSamples,
                                                        columns - 1);
        s.scopeCounter = s.scopeCounter + 1 >= h.block.barSamples ? 0 : s.scopeCounter + 1;
    }

    if (s.lastColumn >= 0 && column != s.lastColumn)
    {
        h.scopeOutPeak[s.lastColumn] = s.colOutPeak;
        h.scopeScPeak[s.lastColumn] = s.colScPeak;
        h.scopeMinGain[s.lastColumn] = s.colMinGain;
        h.scopeRingMax[s.lastColumn] = s.colRingMax;
        h.scopeHit[s.lastColumn] = hitLanded ? 1 : 0;
        h.scopeWriteColumn = s.lastColumn;
        hitLanded = false;
        s.colOutPeak = s.colScPeak = s.colRingMax = 0.0f;
        s.colMinGain = 1.0f;
    }
    s.lastColumn = column;

    s.colOutPeak = std::max (s.colOutPeak, std::fabs (out));
    s.colScPeak = std::max (s.colScPeak, std::fabs (sc));
    s.colMinGain = std::min (s.colMinGain, duckOn ? meterGain : 1.0f);
    s.colRingMax = std::max (s.colRingMax, ringNow);
}

// The ring stage one sample at a time, on a copy of a prepared stage. The carrier follows the
// sidechain's peak (instant rise to a finite larger value, else decay), c = sidechain / the peak
// (at least 0.02) clamped to -1..1 (0 for NaN), rectified to 1 - |c| for "SC Rectified", and the
// modulator is m = (0.5c + 0.5) x bias + (1 - bias) x c. A band's amount glides to
// (curve x env + (1 - env)) x depth; each channel is ringed = sample x m, low-passed unless the
// tone is bypassed, and becomes sample + (ringed - sample) x amount.
struct ReferenceRing
{
    vs::Ring stage;
    float m = 0.0f;
    float ringNow = 0.0f;

    explicit ReferenceRing (const vs::Ring& prepared) : stage (prepared) {}

    float carrier (float sc)
    {
        const float a = std::fabs (sc);
        if (a > stage.carrierPeak && std::isfinite (a))
            stage.carrierPeak = a;
        else
            stage.carrierPeak = stage.carrierPeak * stage.carrierDecay;

        float c = sc / std::max (0.02f, stage.carrierPeak);
        if (std::isnan (c))
            c = 0.0f;
        c = std::clamp (c, -1.0f, 1.0f);
        if (stage.params.carrier == 1)
            c = 1.0f - std::fabs (c);
        const float bias = stage.params.bias;
        m = (0.5f * c + 0.5f) * bias + (1.0f - bias) * c;
        ringNow = 0.0f;
        return m;
    }

    void band (int b, float curve, float& left, float& right)
    {
        const float env = stage.params.env;
        const float v = stage.ringSmoothers[b].step ((curve * env + (1.0f - env)) * stage.params.depth[b]);
        float* channels[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            float& x = *channels[ch];
            float ringed = x * m;
            if (! stage.toneBypass)
            {
                float& state = stage.toneState[b][ch];
                state = state + (ringed - state) * stage.toneCoef;
                ringed = state;
            }
            x = x + (ringed - x) * v;
        }
        ringNow = std::max (ringNow, v);
    }
};

// The three-band split one sample at a time, on a copy of a split's cutoffs and states. A stage is
// the trapezoidal state-variable Butterworth filter; a crossover's low-pass is the first stage's
// low-pass through the second stage, its high-pass the first stage's all-pass minus that low-pass.
// The input's crossover at the low cutoff gives the low part and the rest; the rest's crossover at
// the high cutoff gives mid and high; the low part passes through a stage's all-pass at the high
// cutoff. All of it is double precision; the bands are rounded to single precision at the end.
// A gliding cutoff multiplies g by its ratio in the geometric part of the glide and adds its step to
// 1 / g in the other, and takes the target on the last step.
struct ReferenceSplit
{
    static constexpr double sqrt2 = 1.41421356237309504880;
    vs::BandSplit sections;

    explicit ReferenceSplit (const vs::BandSplit& split) : sections (split) {}

    struct StageOut
    {
        double low, band, high;
    };

    static StageOut stage (vs::SvfStage& s, const vs::CrossoverCutoff& c, double x)
    {
        const double high = (x - c.r * s.s1 - s.s2) * c.h;
        const double band = c.g * high + s.s1;
        s.s1 = c.g * high + band;
        const double low = c.g * band + s.s2;
        s.s2 = c.g * band + low;
        return { low, band, high };
    }

    static double allpass (const StageOut& o) { return o.low - sqrt2 * o.band + o.high; }

    static void crossover (vs::Crossover& x, const vs::CrossoverCutoff& c, double in, double& lowPass, double& highPass)
    {
        const StageOut first = stage (x.first, c, in);
        lowPass = stage (x.second, c, first.low).low;
        highPass = allpass (first) - lowPass;
    }

    static void glide (vs::CrossoverCutoff& c)
    {
        if (c.glideLeft == 0)
            return;
        if (--c.glideLeft == 0)
        {
            c.g = c.targetG;
            c.r = c.targetR;
            c.h = c.targetH;
            return;
        }
        if ((c.glideLeft >= c.switchLeft) == c.falling)
            c.g *= c.ratio;
        else
            c.g = 1.0 / (1.0 / c.g + c.inverseStep);
        c.r = sqrt2 + c.g;
        c.h = 1.0 / (1.0 + sqrt2 * c.g + c.g * c.g);
    }

    void step (const float (&dry)[2], float (&low)[2], float (&mid)[2], float (&high)[2], float (&mix)[2])
    {
        glide (sections.lowCutoff);
        glide (sections.highCutoff);
        for (int ch = 0; ch < 2; ++ch)
        {
            double lowPart, rest, midBand, highBand;
            crossover (sections.splitLow[ch], sections.lowCutoff, (double) dry[ch], lowPart, rest);
            crossover (sections.splitHigh[ch], sections.highCutoff, rest, midBand, highBand);
            low[ch] = (float) allpass (stage (sections.lowAllpass[ch], sections.highCutoff, lowPart));
            mid[ch] = (float) midBand;
            high[ch] = (float) highBand;
            mix[ch] = (low[ch] + mid[ch]) + high[ch];
        }
    }
};
} // namespace vstest
