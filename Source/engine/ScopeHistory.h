#pragma once
#include <cstdint>

namespace vs
{
// One bar of display history, 4096 columns, filled by the audio thread and read by the editor's
// timers. The arrays and scopeWriteColumn are plain stores: a reader may see a column half
// written and gets it whole on its next pass.
struct ScopeHistory
{
    static constexpr int numColumns = 4096;

    // Published (never reset by prepare).
    float scopeOutPeak[numColumns] {};
    float scopeScPeak[numColumns] {};
    float scopeMinGain[numColumns] {};
    float scopeRingMax[numColumns] {};
    std::uint8_t scopeHit[numColumns] {};
    std::int32_t scopeWriteColumn = 0;

    // Column step state.
    std::int32_t scopeCounter = 0;
    float colOutPeak = 0.0f, colScPeak = 0.0f, colMinGain = 1.0f, colRingMax = 0.0f;
    std::int32_t lastColumn = -1;

    // Per-block values.
    bool tempoValid = false;
    double barPhase = 0.0;
    double barPhaseStep = 0.0;
    std::int32_t barSamples = 1;

    // Inside prepare: the step's own state (the hit flag is reset with the envelope); the
    // published history stays.
    void reset() noexcept;

    // Before every block's sample loop. ppq and barStart are only used when tempoValid;
    // barStart is the host's last bar start, or 0 when the host gives none.
    void beginBlock (bool tempoIsValid, double ppq, double barStart, double beatsPerBar,
                     double bpm, double sampleRate) noexcept;

    // Last step of every sample, after the output was written. hitLanded is the envelope's
    // flag (a countdown reached 0 since the last stored column); storing a column clears it.
    void columnStep (float outSample, float scDelayed, float meterGain, bool duckOn,
                     float ringNow, bool& hitLanded) noexcept;

    // The same over n samples in a row, the state in locals: out[k][0] is channel 0's output,
    // ringNow may be null for a run without ring modulation (0 everywhere), and hitHeard[k]
    // raises hitLanded before sample k's step.
    void columnRun (const float (*out)[2], const float* scDelayed, const float* meterGain, bool duckOn,
                    const float* ringNow, const bool* hitHeard, int n, bool& hitLanded) noexcept;

    // Column of a sample counter within a free-running bar, in 64 bits so long bars at high
    // rates cannot overflow.
    static std::int32_t freeRunningColumn (std::int32_t counter, std::int32_t samplesPerBar) noexcept;
};
} // namespace vs
