#include "ScopeHistory.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace vs
{
void ScopeHistory::reset() noexcept
{
    scopeCounter = 0;
    colOutPeak = 0.0f;
    colScPeak = 0.0f;
    colMinGain = 1.0f;
    colRingMax = 0.0f;
    lastColumn = -1;
}

void ScopeHistory::beginBlock (bool tempoIsValid, double ppq, double barStart, double beatsPerBar,
                               double bpm, double sampleRate) noexcept
{
    const double bpb = beatsPerBar >= 0.25 ? beatsPerBar : 0.25;
    tempoValid = tempoIsValid;

    barPhaseStep = sampleRate > 0.0 ? bpm / 60.0 / sampleRate / bpb : 0.0;
    if (! std::isfinite (barPhaseStep))
        barPhaseStep = 0.0;

    barPhase = 0.0;
    if (tempoValid)
    {
        double phase = std::fmod (ppq - barStart, bpb) / bpb;
        if (phase < 0.0)
            phase += 1.0;
        if (std::isfinite (phase))
            barPhase = phase;
    }

    // Free-running bar of the current tempo and metre; bounded so the column stays defined for
    // any rate or tempo a host reports.
    const double barSeconds = bpb * 60.0 / (bpm >= 1.0 ? bpm : 1.0);
    const double samples = std::floor (sampleRate * barSeconds);
    if (! (samples >= 2.0))
        barSamples = 1;
    else if (samples >= static_cast<double> (std::numeric_limits<std::int32_t>::max()))
        barSamples = std::numeric_limits<std::int32_t>::max();
    else
        barSamples = static_cast<std::int32_t> (samples);
}

std::int32_t ScopeHistory::freeRunningColumn (std::int32_t counter, std::int32_t samplesPerBar) noexcept
{
    const auto column = static_cast<std::int64_t> (counter) * numColumns / samplesPerBar;
    return column < numColumns ? static_cast<std::int32_t> (column) : numColumns - 1;
}

namespace
{
// The column step over any record with the history's field names: the history itself, or a
// local copy of its scalars (with pointers to its arrays) that stays in registers over a run.
template <bool TempoValid, bool RingOn = true, typename S>
inline __attribute__ ((always_inline)) void step (S& s, float outSample, float scDelayed, float gain,
                                                  float ringNow, bool& hitLanded) noexcept
{
    constexpr int numColumns = ScopeHistory::numColumns;
    std::int32_t column;
    if constexpr (TempoValid)
    {
        const double position = s.barPhase * numColumns;
        column = position > 0.0 ? (position < numColumns ? static_cast<std::int32_t> (position) : numColumns - 1)
                                : 0;
        s.barPhase += s.barPhaseStep;
        if (s.barPhase >= 1.0)
            s.barPhase -= 1.0;
    }
    else
    {
        column = ScopeHistory::freeRunningColumn (s.scopeCounter, s.barSamples);
        // >= rather than ==: a shorter bar than the counter has reached wraps too.
        if (++s.scopeCounter >= s.barSamples)
            s.scopeCounter = 0;
    }

    if (column != s.lastColumn && s.lastColumn >= 0)
    {
        s.scopeOutPeak[s.lastColumn] = s.colOutPeak;
        s.scopeScPeak[s.lastColumn] = s.colScPeak;
        s.scopeMinGain[s.lastColumn] = s.colMinGain;
        s.scopeRingMax[s.lastColumn] = s.colRingMax;
        s.scopeHit[s.lastColumn] = hitLanded ? 1 : 0;
        s.scopeWriteColumn = s.lastColumn;
        hitLanded = false;
        s.colOutPeak = 0.0f;
        s.colScPeak = 0.0f;
        s.colMinGain = 1.0f;
        s.colRingMax = 0.0f;
    }
    s.lastColumn = column;

    const float outAbs = std::fabs (outSample);
    const float scAbs = std::fabs (scDelayed);
    if (outAbs > s.colOutPeak) s.colOutPeak = outAbs;
    if (scAbs > s.colScPeak) s.colScPeak = scAbs;
    if (gain < s.colMinGain) s.colMinGain = gain;
    if (RingOn && ringNow > s.colRingMax) s.colRingMax = ringNow;
}

struct RunState
{
    float* scopeOutPeak;
    float* scopeScPeak;
    float* scopeMinGain;
    float* scopeRingMax;
    std::uint8_t* scopeHit;
    std::int32_t& scopeWriteColumn;   // stored at once, right after its column
    std::int32_t scopeCounter;
    float colOutPeak, colScPeak, colMinGain, colRingMax;
    std::int32_t lastColumn;
    double barPhase;
    double barPhaseStep;
    std::int32_t barSamples;
};

template <bool TempoValid, bool DuckOn, bool Ring, bool Hits>
void runWithHits (RunState& s, const float (*out)[2], const float* sc, const float* meterGain, const float* ringNow,
                  const bool* hitHeard, int n, bool& hitLanded) noexcept
{
    bool landed = hitLanded;
    for (int k = 0; k < n; ++k)
    {
        if constexpr (Hits)
            landed = landed || hitHeard[k];
        // Without ring modulation the amount is 0, which never raises the column's maximum.
        step<TempoValid, Ring> (s, out[k][0], sc[k], DuckOn ? meterGain[k] : 1.0f, Ring ? ringNow[k] : 0.0f, landed);
    }
    hitLanded = landed;
}

// Most runs hear no hit; those skip the flag per sample.
template <bool TempoValid, bool DuckOn, bool Ring>
void runWith (RunState& s, const float (*out)[2], const float* sc, const float* meterGain, const float* ringNow,
              const bool* hitHeard, int n, bool& hitLanded) noexcept
{
    static_assert (sizeof (bool) == 1);
    if (n > 0 && std::memchr (hitHeard, true, (size_t) n) != nullptr)
        runWithHits<TempoValid, DuckOn, Ring, true> (s, out, sc, meterGain, ringNow, hitHeard, n, hitLanded);
    else
        runWithHits<TempoValid, DuckOn, Ring, false> (s, out, sc, meterGain, ringNow, hitHeard, n, hitLanded);
}
} // namespace

void ScopeHistory::columnStep (float outSample, float scDelayed, float meterGain, bool duckOn,
                               float ringNow, bool& hitLanded) noexcept
{
    const float gain = duckOn ? meterGain : 1.0f;
    if (tempoValid)
        step<true> (*this, outSample, scDelayed, gain, ringNow, hitLanded);
    else
        step<false> (*this, outSample, scDelayed, gain, ringNow, hitLanded);
}

void ScopeHistory::columnRun (const float (*out)[2], const float* scDelayed, const float* meterGain, bool duckOn,
                              const float* ringNow, const bool* hitHeard, int n, bool& hitLanded) noexcept
{
    RunState s { scopeOutPeak, scopeScPeak, scopeMinGain, scopeRingMax, scopeHit, scopeWriteColumn, scopeCounter,
                 colOutPeak, colScPeak, colMinGain, colRingMax, lastColumn, barPhase, barPhaseStep, barSamples };
    const bool ring = ringNow != nullptr;
    if (tempoValid)
    {
        if (duckOn)
            ring ? runWith<true, true, true> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<true, true, false> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
        else
            ring ? runWith<true, false, true> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<true, false, false> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
    }
    else
    {
        if (duckOn)
            ring ? runWith<false, true, true> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<false, true, false> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
        else
            ring ? runWith<false, false, true> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<false, false, false> (s, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
    }
    scopeCounter = s.scopeCounter;
    colOutPeak = s.colOutPeak;
    colScPeak = s.colScPeak;
    colMinGain = s.colMinGain;
    colRingMax = s.colRingMax;
    lastColumn = s.lastColumn;
    barPhase = s.barPhase;
}
} // namespace vs
