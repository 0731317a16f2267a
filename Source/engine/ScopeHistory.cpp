/*
 * Reduces the sample stream to one record per column of a bar: output and sidechain peaks, lowest
 * gain, highest ring amount and a hit mark. beginBlock fixes how fast the bar advances, from the
 * host's position or from a free-running counter, and columnRun then walks the samples. Each
 * sample is assigned a column; when that differs from the previous sample's, the finished column
 * is published and collecting starts afresh. The collecting state lives in `state` and carries
 * across runs and blocks, so a column may span several of them.
 */
#include "ScopeHistory.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace vs
{
// lastColumn returns to -1, so the column being collected is dropped and the next sample opens one
// without storing anything.
void ScopeHistory::reset() noexcept
{
    const double barPhase = state.barPhase;   // set by every block start
    state = State {};
    state.barPhase = barPhase;
}

void ScopeHistory::beginBlock (bool tempoIsValid, double ppq, double barStart, double beatsPerBar,
                               double bpm, double sampleRate) noexcept
{
    const double bpb = beatsPerBar >= 0.25 ? beatsPerBar : 0.25;
    block.tempoValid = tempoIsValid;

    auto& barPhaseStep = block.barPhaseStep;
    // Bars per sample: 120 bpm at 48000 Hz in 4 beats gives 2 / 48000 / 4, so a bar takes 96000
    // samples and a column about 23.
    barPhaseStep = sampleRate > 0.0 ? bpm / 60.0 / sampleRate / bpb : 0.0;
    if (! std::isfinite (barPhaseStep))
        barPhaseStep = 0.0;

    auto& barPhase = state.barPhase;
    // Taken anew from the host at each block, so the rounding of the per-sample steps cannot build
    // up from block to block.
    barPhase = 0.0;
    if (tempoIsValid)
    {
        // fmod keeps the sign of its first argument, so a position before the bar start needs the
        // wrap below: ppq 2 with barStart 4 and 4 beats gives -0.5, which becomes 0.5.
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
    auto& barSamples = block.barSamples;
    // Written as a negation so that NaN also ends up at 1. barSamples is never below 1, because
    // freeRunningColumn divides by it.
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
    // The counter survives a block change while barSamples may shrink, so it can lie beyond the
    // bar for one sample; the limit keeps the array index valid. In range, counter 48000 of 96000
    // gives column 2048.
    return column < numColumns ? static_cast<std::int32_t> (column) : numColumns - 1;
}

namespace
{
constexpr int numColumns = ScopeHistory::numColumns;

// The bar phases whose column is the last one: [low, high). Scaling by 4096 is exact, so a phase
// in there gives that column, and a run tests two bounds per sample instead of working the column
// out. No column yet: no phase is inside.
struct ColumnSpan
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    static ColumnSpan of (std::int32_t column) noexcept
    {
        if (column < 0)
            return {};
        constexpr double inf = std::numeric_limits<double>::infinity();
        // Column 2048 spans 0.5 up to, but not including, 2049/4096. The outer columns are
        // open-ended to match step(), which clamps phases outside the bar into them.
        return { column == 0 ? -inf : column / (double) numColumns,
                 column == numColumns - 1 ? inf : (column + 1) / (double) numColumns };
    }

    bool holds (double phase) const noexcept { return phase >= low && phase < high; }
};

// The order matters: the column is chosen first, then a finished column is stored, and only then
// does this sample enter the extremes, so it counts towards its own column and not the one before.
template <bool TempoValid, bool RingOn>
inline __attribute__ ((always_inline)) void step (ScopeHistory::State& s, const ScopeHistory::Block& b,
                                                  ScopeHistory& columns, ColumnSpan& span, float outSample,
                                                  float scDelayed, float gain, float ringNow, bool& hitLanded) noexcept
{
    std::int32_t column;
    if constexpr (TempoValid)
    {
        if (span.holds (s.barPhase))
        {
            // The span is always built from the column that becomes lastColumn, so a phase inside
            // it needs no new calculation.
            column = s.lastColumn;
        }
        else
        {
            const double position = s.barPhase * numColumns;
            // The phase can be exactly 1.0, when a tiny negative one was wrapped by adding 1, and
            // would then index column 4096, one past the end.
            column = position > 0.0 ? (position < numColumns ? static_cast<std::int32_t> (position) : numColumns - 1)
                                    : 0;
            span = ColumnSpan::of (column);
        }
        // Advanced after the column is chosen, so the first sample of a block uses the host's
        // phase itself.
        s.barPhase += b.barPhaseStep;
        if (s.barPhase >= 1.0)
            s.barPhase -= 1.0;
    }
    else
    {
        column = ScopeHistory::freeRunningColumn (s.scopeCounter, b.barSamples);
        // >= rather than ==: a shorter bar than the counter has reached wraps too.
        if (++s.scopeCounter >= b.barSamples)
            s.scopeCounter = 0;
    }

    if (column != s.lastColumn && s.lastColumn >= 0)
    {
        // One base for every array, so that the loop keeps a single register for them.
        columns.scopeOutPeak[s.lastColumn] = s.colOutPeak;
        columns.scopeScPeak[s.lastColumn] = s.colScPeak;
        columns.scopeMinGain[s.lastColumn] = s.colMinGain;
        columns.scopeRingMax[s.lastColumn] = s.colRingMax;
        // The flag was raised before this step, so a hit heard on the first sample of a new column
        // is marked on the column just finished.
        columns.scopeHit[s.lastColumn] = hitLanded ? 1 : 0;
        columns.scopeWriteColumn = s.lastColumn;   // stored at once, right after its column
        hitLanded = false;
        s.colOutPeak = 0.0f;
        s.colScPeak = 0.0f;
        s.colMinGain = 1.0f;
        s.colRingMax = 0.0f;
    }
    s.lastColumn = column;

    const float outAbs = std::fabs (outSample);
    const float scAbs = std::fabs (scDelayed);
    // A NaN fails each of these comparisons and leaves the column's values as they were.
    if (outAbs > s.colOutPeak) s.colOutPeak = outAbs;
    if (scAbs > s.colScPeak) s.colScPeak = scAbs;
    if (gain < s.colMinGain) s.colMinGain = gain;
    // Without ring modulation the amount is 0, which never raises the column's maximum.
    if (RingOn && ringNow > s.colRingMax) s.colRingMax = ringNow;
}

template <bool TempoValid, bool DuckOn, bool Ring, bool Hits>
void runWithHits (ScopeHistory::State& s, const ScopeHistory::Block& b, ScopeHistory& columns,
                  const float (*out)[2], const float* sc, const float* meterGain, const float* ringNow,
                  const bool* hitHeard, int n, bool& hitLanded) noexcept
{
    bool landed = hitLanded;
    ColumnSpan span;
    // Rebuilt for each run, since only lastColumn is kept between runs. At -1 the span is empty
    // and the first sample works its column out.
    if constexpr (TempoValid)
        span = ColumnSpan::of (s.lastColumn);
    for (int k = 0; k < n; ++k)
    {
        if constexpr (Hits)
            landed = landed || hitHeard[k];
        // With ducking or ring modulation compiled out, its array is not read at all, which is why
        // ringNow may be null.
        step<TempoValid, Ring> (s, b, columns, span, out[k][0], sc[k], DuckOn ? meterGain[k] : 1.0f,
                                Ring ? ringNow[k] : 0.0f, landed);
    }
    hitLanded = landed;
}

// Most runs hear no hit; those skip the flag per sample.
template <bool TempoValid, bool DuckOn, bool Ring>
void runWith (ScopeHistory::State& s, const ScopeHistory::Block& b, ScopeHistory& columns, const float (*out)[2],
              const float* sc, const float* meterGain, const float* ringNow, const bool* hitHeard, int n,
              bool& hitLanded) noexcept
{
    static_assert (sizeof (bool) == 1);
    // memchr counts bytes, hence the assertion on the size of bool. The test of n comes first
    // because a negative count would turn into a huge size_t.
    if (n > 0 && std::memchr (hitHeard, true, (size_t) n) != nullptr)
        runWithHits<TempoValid, DuckOn, Ring, true> (s, b, columns, out, sc, meterGain, ringNow, hitHeard, n, hitLanded);
    else
        runWithHits<TempoValid, DuckOn, Ring, false> (s, b, columns, out, sc, meterGain, ringNow, hitHeard, n, hitLanded);
}
} // namespace

void ScopeHistory::columnRun (const float (*out)[2], const float* scDelayed, const float* meterGain, bool duckOn,
                              const float* ringNow, const bool* hitHeard, int n, bool& hitLanded) noexcept
{
    State s = state;
    const Block b = block;
    auto& c = *this;
    // The three switches hold for the whole run, so they are tested once here and select one of
    // eight loops, none of which tests them per sample.
    const bool ring = ringNow != nullptr;
    if (b.tempoValid)
    {
        if (duckOn)
            ring ? runWith<true, true, true> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<true, true, false> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
        else
            ring ? runWith<true, false, true> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<true, false, false> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
    }
    else
    {
        if (duckOn)
            ring ? runWith<false, true, true> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<false, true, false> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
        else
            ring ? runWith<false, false, true> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded)
                 : runWith<false, false, false> (s, b, c, out, scDelayed, meterGain, ringNow, hitHeard, n, hitLanded);
    }
    state = s;
}
} // namespace vs
