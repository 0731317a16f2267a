#pragma once
#include <atomic>
#include <cstdint>

namespace vs
{
// A value one thread stores while others load it: each access is a relaxed atomic one, so that a
// reader gets a whole value, old or new, with no order against other values. On x86 these are
// the plain moves of an unshared value (plus a move between register files for a float store).
// It reads and assigns as a plain T.
template <typename T>
class Shared
{
public:
    Shared() noexcept = default;
    Shared (const Shared&) = delete;
    Shared& operator= (const Shared&) = delete;

    Shared& operator= (T v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    static_assert (std::atomic<T>::is_always_lock_free);
    std::atomic<T> value { T {} };
};

// One bar of display history, 4096 columns, filled by the audio thread and read by the editor's
// timers. Each value is shared on its own: a reader may see a column half written (some values
// new, some old) and gets it whole on its next pass.
struct ScopeHistory
{
    static constexpr int numColumns = 4096;

    // Published (never reset by prepare).
    Shared<float> scopeOutPeak[numColumns] {};
    Shared<float> scopeScPeak[numColumns] {};
    Shared<float> scopeMinGain[numColumns] {};
    Shared<float> scopeRingMax[numColumns] {};
    Shared<std::uint8_t> scopeHit[numColumns] {};
    Shared<std::int32_t> scopeWriteColumn;

    // What the column step writes besides the history, in one record, so a run takes it into a
    // local copy kept in registers and gives it back with one assignment each way.
    struct State
    {
        std::int32_t scopeCounter = 0;    // sample within the free-running bar
        double barPhase = 0.0;            // position within the host's bar, 0..1
        float colOutPeak = 0.0f, colScPeak = 0.0f, colMinGain = 1.0f, colRingMax = 0.0f;
        std::int32_t lastColumn = -1;
    };

    // Per-block values.
    struct Block
    {
        bool tempoValid = false;
        double barPhaseStep = 0.0;
        std::int32_t barSamples = 1;
    };

    State state;
    Block block;

    // Inside prepare: the step's own state (the hit flag is reset with the envelope); the
    // published history stays.
    void reset() noexcept;

    // Before every block's sample loop. ppq and barStart are only used when tempoValid;
    // barStart is the host's last bar start, or 0 when the host gives none.
    void beginBlock (bool tempoIsValid, double ppq, double barStart, double beatsPerBar,
                     double bpm, double sampleRate) noexcept;

    // The last stage of n samples in a row, after their output was written: out[k][0] is
    // channel 0's output, ringNow may be null for a run without ring modulation (0 everywhere).
    // hitLanded is the envelope's flag (a countdown reached 0 since the last stored column):
    // hitHeard[k] raises it before sample k's step, and storing a column clears it.
    void columnRun (const float (*out)[2], const float* scDelayed, const float* meterGain, bool duckOn,
                    const float* ringNow, const bool* hitHeard, int n, bool& hitLanded) noexcept;

    // Column of a sample counter within a free-running bar, in 64 bits so long bars at high
    // rates cannot overflow.
    static std::int32_t freeRunningColumn (std::int32_t counter, std::int32_t samplesPerBar) noexcept;
};
} // namespace vs
