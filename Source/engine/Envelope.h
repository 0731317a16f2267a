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
    int firstBand = 0;
    int lastBand = 0;
    float blockMinGain = 1.0f;

    // Per sample, for the later stages of the same sample.
    float bandGains[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float meterGain = 1.0f;

    void prepare() noexcept;
    // Band smoother coefficients for a "smooth" time in ms.
    void setSmoothing (float smoothMs, double sampleRate) noexcept;
    void beginBlock (const BlockParams& p, double sampleRate) noexcept;
    // Bands not in use sit at gain 1, so a band coming into use starts from 1.
    void resetUnusedBands (bool multiband) noexcept;

    // Stage e: trigger start, countdown, hit flags, phase advance and sustained hold.
    // Returns whether the hit of a trigger is heard in this sample (it also sets hitLanded).
    bool step (bool trigger, bool holdActive, const BlockParams& p, std::atomic<int32_t>& triggerCount) noexcept;
    // Stage f: band targets, gain smoothing, meter gain and block minimum.
    void updateBands (const BlockTables& tables, const BlockParams& p) noexcept;
    template <bool Multiband>
    void updateBandsFor (const BlockTables& tables, const BlockParams& p) noexcept;
    // Target and smoothed gain of one band.
    void updateBand (int b, const BlockTables& tables, const BlockParams& p) noexcept;

    // Stages e and f for n <= 64 samples in a row, with the state held in a local copy.
    // hitLanded is left alone: the caller raises it sample by sample from out.hitHeard, so a
    // reader of the flag later in each sample sees it exactly when the hit is heard.
    template <bool Multiband>
    void processRun (const bool* trigger, const bool* hold, int n, const BlockTables& tables,
                     const BlockParams& p, std::atomic<int32_t>& triggerCount, EnvelopeRun& out) noexcept;

    float playheadPhase() const noexcept { return idle ? 1.0f : (float) phase; }
    float gainReductionDb() const noexcept;
};

inline bool Envelope::step (bool trigger, bool holdActive, const BlockParams& p,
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

inline __attribute__ ((always_inline)) void Envelope::updateBand (int b, const BlockTables& tables, const BlockParams& p) noexcept
{
    float target = 1.0f;
    if (! idle)
    {
        const float vA = readLut (tables.duck[b][0], phase);
        float v = vA;
        if (p.morph[b] > 0.0f)
            v = vA + (readLut (tables.duck[b][1], phase) - vA) * p.morph[b];
        target = 1.0f - (1.0f - v) * p.depth[b];

        // Lookahead: ramp from the gain at the trigger to the curve's start.
        if (countdown > p.preDuckSamples && lookaheadAtTrigger > 0)
        {
            const float w = std::max (0.0f, 1.0f - (float) (countdown - p.preDuckSamples) / (float) lookaheadAtTrigger);
            target = gainsAtTrigger[b] + (target - gainsAtTrigger[b]) * w;
        }
    }
    bandTargets[b] = target;
    bandGains[b] = bandSmoothers[b].step (target);
}

template <bool Multiband>
inline __attribute__ ((always_inline)) void Envelope::updateBandsFor (const BlockTables& tables, const BlockParams& p) noexcept
{
    if constexpr (Multiband)
    {
        updateBand (1, tables, p);
        updateBand (2, tables, p);
        updateBand (3, tables, p);
        meterGain = std::min (std::min (bandGains[1], bandGains[2]), bandGains[3]);
    }
    else
    {
        updateBand (0, tables, p);
        meterGain = bandGains[0];
    }
    blockMinGain = p.duckOn ? std::min (blockMinGain, meterGain) : 1.0f;
}

inline void Envelope::updateBands (const BlockTables& tables, const BlockParams& p) noexcept
{
    if (p.multiband)
        updateBandsFor<true> (tables, p);
    else
        updateBandsFor<false> (tables, p);
}
template <bool Multiband>
inline void Envelope::processRun (const bool* trigger, const bool* hold, int n, const BlockTables& tables,
                                  const BlockParams& p, std::atomic<int32_t>& triggerCount, EnvelopeRun& out) noexcept
{
    // Local copies: the stores into `out` cannot then be taken for their fields.
    Envelope s = *this;
    const BlockParams params = p;
    for (int k = 0; k < n; ++k)
    {
        out.hitHeard[k] = s.step (trigger[k], hold[k], params, triggerCount);
        s.updateBandsFor<Multiband> (tables, params);
        if constexpr (Multiband)
            for (int b = 1; b < 4; ++b)
                out.bandGains[b][k] = s.bandGains[b];
        else
            out.bandGains[0][k] = s.bandGains[0];
        out.meterGain[k] = s.meterGain;
        out.phase[k] = s.phase;
        out.curvePlaying[k] = ! s.idle && s.countdown == 0;
    }
    const bool landed = hitLanded;
    *this = s;
    hitLanded = landed;
}
} // namespace vs
