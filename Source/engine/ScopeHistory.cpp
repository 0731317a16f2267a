#include "ScopeHistory.h"
#include <cmath>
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

void ScopeHistory::columnStep (float outSample, float scDelayed, float meterGain, bool duckOn,
                               float ringNow, bool& hitLanded) noexcept
{
    std::int32_t column;
    if (tempoValid)
    {
        const double position = barPhase * numColumns;
        column = position > 0.0 ? (position < numColumns ? static_cast<std::int32_t> (position) : numColumns - 1)
                                : 0;
        barPhase += barPhaseStep;
        if (barPhase >= 1.0)
            barPhase -= 1.0;
    }
    else
    {
        column = freeRunningColumn (scopeCounter, barSamples);
        // >= rather than ==: a shorter bar than the counter has reached wraps too.
        if (++scopeCounter >= barSamples)
            scopeCounter = 0;
    }

    if (column != lastColumn && lastColumn >= 0)
    {
        scopeOutPeak[lastColumn] = colOutPeak;
        scopeScPeak[lastColumn] = colScPeak;
        scopeMinGain[lastColumn] = colMinGain;
        scopeRingMax[lastColumn] = colRingMax;
        scopeHit[lastColumn] = hitLanded ? 1 : 0;
        scopeWriteColumn = lastColumn;
        hitLanded = false;
        colOutPeak = 0.0f;
        colScPeak = 0.0f;
        colMinGain = 1.0f;
        colRingMax = 0.0f;
    }
    lastColumn = column;

    const float gain = duckOn ? meterGain : 1.0f;
    const float outAbs = std::fabs (outSample);
    const float scAbs = std::fabs (scDelayed);
    if (outAbs > colOutPeak) colOutPeak = outAbs;
    if (scAbs > colScPeak) colScPeak = scAbs;
    if (gain < colMinGain) colMinGain = gain;
    if (ringNow > colRingMax) colRingMax = ringNow;
}
} // namespace vs
