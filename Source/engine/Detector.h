#pragma once
#include <cfloat>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Biquad.h"
#include "BlockParams.h"
#include "WindowSum.h"

namespace vs
{
// Sidechain trigger detector: a transient detector (high-passed envelope shaping, ~43 ms RMS
// against a slow reference) and a sustained-loudness detector (~2.6 ms mean).
struct Detector
{
    // The values the per-sample step reads, fixed for a block (or, for the lengths, until the
    // next prepare).
    struct Settings
    {
        float scGainLin = 1.0f;
        float releaseCoef = 0.99f;
        float sustainThreshold = 0.08f;
        float slowCoef = 0.001f;
        float threshRatio = 1.1338f;
        int holdSamples = 2400;
        int rmsLength = 2048;
        int sustainLength = 125;
        double rmsLengthReal = 2048.0;   // rmsLength as a double, for the per-sample mean
    };

    // Everything the per-sample step writes, in one record, so a run takes it into a local copy
    // the compiler keeps in registers and gives it back with one assignment each way.
    struct State
    {
        Biquad hpf;
        float envFiltered = 0.0f;
        float envShaped = 0.0f;
        float slowRef = 0.0f;
        double rmsSum = 0.0;        // sum of the RMS window after the last sample
        double sustainSum = 0.0;    // sum of the sustained window after the last sample
        double rmsLapSum = 0.0;     // entries written in the RMS window's current lap
        double sustainLapSum = 0.0; // the same for the sustained window
        int rmsIndex = 0;
        int sustainIndex = 0;
        bool armed = true;
        bool sustainActive = false;
        int holdCounter = 0;
        float compareLevel = 1.0f;
        float compareReference = 1.0f;
    };

    // The two windows and their lap tail sums (see WindowSum.h), reached through plain pointers so
    // stores into them cannot force the state's fields back to memory.
    struct Windows
    {
        float* rms;
        double* rmsTails;
        float* sustain;
        double* sustainTails;
    };

    DetectorParams params;
    double sampleRate = 48000.0;
    float lastHpfHz = -1.0f;
    std::vector<float> rmsWindow;           // settings.rmsLength entries
    std::vector<float> sustainWindow;       // settings.sustainLength entries
    std::vector<double> rmsTailSums;        // settings.rmsLength + 1 entries
    std::vector<double> sustainTailSums;    // settings.sustainLength + 1 entries
    Settings settings;
    State state;

    static constexpr float boostTransient = 1.778279f;   // +5 dB
    static constexpr float boostSustained = 2.818383f;   // +9 dB
    static constexpr float rearmRatio = 1.00115f;        // about +0.01 dB

    // Sizes and clears the windows for a sample rate; message or host thread.
    void prepare (double newSampleRate);
    // Takes the block's parameters and refreshes the derived values.
    void updateBlock (const DetectorParams& p) noexcept;
    // Runs `n` sidechain samples in a row: fire[k] receives whether a trigger fires at sample k,
    // active[k] the sustained detector's state (always false in Transient mode).
    void processRun (const float* scMono, int n, bool* fire, bool* active) noexcept;

    static float nonFiniteToZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
    // Window entries stay finite, so their sums and the levels made from them do.
    static float capFinite (float v) noexcept { return v <= FLT_MAX ? v : FLT_MAX; }
};

// The per-sample algorithm.
namespace detector
{
// The square root of a value that is not negative, without the library's error handling path.
inline double squareRoot (double v) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64 (_mm_sqrt_sd (_mm_setzero_pd(), _mm_set_sd (v)));
#else
    return std::sqrt (v);
#endif
}

inline bool sustainedStep (Detector::State& s, const Detector::Settings& c, const Detector::Windows& w, float x,
                           bool& active) noexcept
{
    const float v = Detector::capFinite (std::fabs (x * Detector::boostSustained));
    s.sustainSum = windowsum::push (w.sustain, w.sustainTails, c.sustainLength, s.sustainIndex, s.sustainLapSum, v);

    const float mean = (float) (s.sustainSum / c.sustainLength);
    active = mean > c.sustainThreshold;
    const bool fire = active && ! s.sustainActive;
    s.sustainActive = active;
    return fire;
}

inline bool transientStep (Detector::State& s, const Detector::Settings& c, const Detector::Windows& w, float x) noexcept
{
    const double y = (double) (x * Detector::boostTransient);
    const double filtered = s.hpf.process (y);
    if (! std::isfinite (filtered))
        s.hpf.reset();   // an overflow must not leave the filter state poisoned
    const float h = (float) filtered;

    // The followers stay finite without a check of their own: their inputs are checked and
    // the release only moves between two finite values.
    const float a = std::isfinite (h) ? std::fabs (h) : 0.0f;
    s.envFiltered = a > s.envFiltered ? a : a + (s.envFiltered - a) * c.releaseCoef;

    const float m = x * s.envFiltered;
    const float bRaw = std::fabs (m * Detector::boostTransient);
    const float b = std::isfinite (bRaw) ? bRaw : 0.0f;
    s.envShaped = b > s.envShaped ? b : b + (s.envShaped - b) * c.releaseCoef;

    const float p = m * s.envShaped;
    const float q = Detector::capFinite (p * p);
    s.rmsSum = windowsum::push (w.rms, w.rmsTails, c.rmsLength, s.rmsIndex, s.rmsLapSum, q);

    const float rms = (float) squareRoot (std::max (s.rmsSum / c.rmsLengthReal, 0.0));
    s.slowRef = rms <= s.slowRef ? rms : s.slowRef + (rms - s.slowRef) * c.slowCoef;

    if (rms > 1e-9f)
    {
        s.compareLevel = rms + 1e-9f;
        s.compareReference = s.slowRef + 1e-9f;
    }
    else
    {
        s.compareLevel = 1.0f;
        s.compareReference = 1.0f;
    }

    bool fire = false;
    if (s.armed && s.compareLevel > s.compareReference * c.threshRatio && s.holdCounter == 0)
    {
        fire = true;
        s.armed = false;
        s.holdCounter = c.holdSamples;
    }
    if (! s.armed && s.compareLevel < s.compareReference * Detector::rearmRatio)
        s.armed = true;
    s.sustainActive = false;
    return fire;
}

inline bool step (Detector::State& s, const Detector::Settings& c, const Detector::Windows& w, int detMode,
                  float scMono, bool& active) noexcept
{
    const float x = c.scGainLin * scMono;
    if (s.holdCounter > 0)
        --s.holdCounter;

    if (detMode == 1)
        return sustainedStep (s, c, w, x, active);

    active = false;
    return transientStep (s, c, w, x);
}
} // namespace detector
} // namespace vs
