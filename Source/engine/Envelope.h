#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include "BlockParams.h"
#include "CurveLut.h"
#include "Smoother.h"

namespace vs
{
// The lookup tables one block plays, claimed once at the block start.
struct BlockTables
{
    const float* duck[4][2] {};   // [band][slot A, B]
    const float* ring[4] {};      // [band], slot A only
};

// Claims the twelve tables in row order: rows 0-3 slots A and B, then rows 4-7 slot A.
BlockTables acquireTables (CurveLut (&luts)[8][2]) noexcept;

// What stages e and f leave, per sample of a run, for the later stages of that sample.
struct EnvelopeRun
{
    static constexpr int maxLength = 64;
    float bandGains[4][maxLength];
    float meterGain[maxLength];
    double phase[maxLength];
    bool curvePlaying[maxLength];   // not idle and no countdown: ring curves are read at `phase`
    float ringCurve[4][maxLength];  // ring curve of each band in use at `phase`, 0 unless curvePlaying
    bool hitHeard[maxLength];       // a trigger's countdown reached 0 in this sample
};

// Envelope playback: the trigger countdown, the phase along the curve and one smoothed
// ducking gain per band.
struct Envelope
{
    Smoother bandSmoothers[4];
    double phase = 1.0;
    bool idle = true;
    float gainsAtTrigger[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float bandTargets[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    int countdown = 0;
    int lookaheadAtTrigger = 0;
    bool hitPending = false;
    bool hitLanded = false;

    // Per block.
    double phaseIncrement = 0.0;
    double sustainHoldPhase = 0.0;
    float blockMinGain = 1.0f;      // the smallest meter gain of the block so far

    // The last sample's band gains and meter gain (the smallest gain of the bands in use).
    float bandGains[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float meterGain = 1.0f;

    void prepare() noexcept;
    // Band smoother coefficients for a "smooth" time in ms.
    void setSmoothing (float smoothMs, double sampleRate) noexcept;
    void beginBlock (const EnvelopeParams& p, double sampleRate) noexcept;
    // Bands not in use sit at gain 1, so a band coming into use starts from 1.
    void resetUnusedBands (bool multiband) noexcept;

    // Stage e: trigger start, countdown, hit flags, phase advance and sustained hold.
    // Returns whether the hit of a trigger is heard in this sample (it also sets hitLanded).
    bool step (bool trigger, bool holdActive, const EnvelopeParams& p, std::atomic<int32_t>& triggerCount) noexcept;
    // The band's target from its curves at a table position, before the lookahead ramp.
    static float curveTarget (int b, const LutPosition& at, const BlockTables& tables, const EnvelopeParams& p) noexcept;

    // Stages e and f for n <= 64 samples in a row, with the state held in a local copy.
    // hitLanded is left alone: the caller raises it sample by sample from out.hitHeard, so a
    // reader of the flag later in each sample sees it exactly when the hit is heard.
    // Phase and curvePlaying are filled only WithRing (the ring stage alone reads them).
    template <bool Multiband, bool WithRing = true>
    void processRun (const bool* trigger, const bool* hold, int n, const BlockTables& tables,
                     const EnvelopeParams& p, std::atomic<int32_t>& triggerCount, EnvelopeRun& out) noexcept;

    float playheadPhase() const noexcept { return idle ? 1.0f : (float) phase; }
    // The block's deepest gain reduction so far, in dB.
    float gainReductionDb() const noexcept;
};

inline bool Envelope::step (bool trigger, bool holdActive, const EnvelopeParams& p,
                            std::atomic<int32_t>& triggerCount) noexcept
{
    bool heard = false;
    if (trigger)
    {
        std::copy (bandTargets, bandTargets + 4, gainsAtTrigger);
        countdown = p.lookaheadSamples + p.preDuckSamples;
        lookaheadAtTrigger = p.lookaheadSamples;
        phase = 0.0;
        idle = false;
        hitPending = true;
        triggerCount.fetch_add (1);
    }
    else if (countdown > 0)
    {
        --countdown;
    }
    else if (! idle)
    {
        phase = std::min (phase + phaseIncrement, 1.0);
    }

    if (hitPending && countdown == 0)
    {
        hitLanded = true;
        hitPending = false;
        heard = true;
    }

    if (holdActive && ! idle && countdown == 0)
        phase = std::min (phase, sustainHoldPhase);
    return heard;
}

inline __attribute__ ((always_inline)) float Envelope::curveTarget (int b, const LutPosition& at, const BlockTables& tables,
                                                                    const EnvelopeParams& p) noexcept
{
    const float vA = at.read (tables.duck[b][0]);
    float v = vA;
    if (p.morph[b] > 0.0f)
        v = vA + (at.read (tables.duck[b][1]) - vA) * p.morph[b];
    return 1.0f - (1.0f - v) * p.depth[b];
}

template <bool Multiband, bool WithRing>
inline void Envelope::processRun (const bool* trigger, const bool* hold, int n, const BlockTables& tables,
                                  const EnvelopeParams& p, std::atomic<int32_t>& triggerCount, EnvelopeRun& out) noexcept
{
    constexpr int first = Multiband ? 1 : 0;
    constexpr int last = Multiband ? 3 : 0;

    // Local copies: the stores into `out` cannot then be taken for their fields.
    Envelope s = *this;
    const EnvelopeParams params = p;

    // The curve part of each target (and each ring curve) depends on the phase alone within a
    // block, so it is taken from the tables only when the phase moved (a parked or counting-down
    // envelope keeps it); one table position serves every table.
    double cachedPhase = -1.0;
    float cachedTarget[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float cachedRing[4] { 0.0f, 0.0f, 0.0f, 0.0f };

    for (int k = 0; k < n; ++k)
    {
        out.hitHeard[k] = s.step (trigger[k], hold[k], params, triggerCount);

        if (! s.idle && s.phase != cachedPhase)
        {
            const LutPosition at (s.phase);
#pragma GCC unroll 3
            for (int c = first; c <= last; ++c)
            {
                cachedTarget[c] = curveTarget (c, at, tables, params);
                if constexpr (WithRing)
                    cachedRing[c] = at.read (tables.ring[c]);
            }
            cachedPhase = s.phase;
        }
        const bool ramp = ! s.idle && s.countdown > params.preDuckSamples && s.lookaheadAtTrigger > 0;
        const float w = ramp ? std::max (0.0f, 1.0f - (float) (s.countdown - params.preDuckSamples)
                                                          / (float) s.lookaheadAtTrigger)
                             : 0.0f;

#pragma GCC unroll 3
        for (int b = first; b <= last; ++b)
        {
            float target = 1.0f;
            if (! s.idle)
            {
                target = cachedTarget[b];
                // Lookahead: ramp from the gain at the trigger to the curve's start.
                if (ramp)
                    target = s.gainsAtTrigger[b] + (target - s.gainsAtTrigger[b]) * w;
            }
            s.bandTargets[b] = target;
            s.bandGains[b] = s.bandSmoothers[b].step (target);
            out.bandGains[b][k] = s.bandGains[b];
        }

        if constexpr (Multiband)
            s.meterGain = std::min (std::min (s.bandGains[1], s.bandGains[2]), s.bandGains[3]);
        else
            s.meterGain = s.bandGains[0];
        s.blockMinGain = std::min (s.blockMinGain, s.meterGain);

        out.meterGain[k] = s.meterGain;
        if constexpr (WithRing)
        {
            const bool playing = ! s.idle && s.countdown == 0;
            out.phase[k] = s.phase;
            out.curvePlaying[k] = playing;
#pragma GCC unroll 3
            for (int b = first; b <= last; ++b)
                out.ringCurve[b][k] = playing ? cachedRing[b] : 0.0f;
        }
    }
    const bool landed = hitLanded;
    *this = s;
    hitLanded = landed;
}
} // namespace vs
