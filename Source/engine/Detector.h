#pragma once
#include <cfloat>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Biquad.h"
#include "BlockParams.h"

namespace vs
{
// Sidechain trigger detector: a transient detector (high-passed envelope shaping, ~43 ms RMS
// against a slow reference) and a sustained-loudness detector (~2.6 ms mean).
struct Detector
{
    DetectorParams params;
    double sampleRate = 48000.0;
    Biquad hpf;
    float lastHpfHz = -1.0f;
    float scGainLin = 1.0f;
    float releaseCoef = 0.99f;
    float sustainThreshold = 0.08f;
    float envFiltered = 0.0f;
    float envShaped = 0.0f;
    float slowRef = 0.0f;
    float slowCoef = 0.001f;
    std::vector<float> rmsWindow;
    std::vector<float> sustainWindow;
    double rmsSum = 0.0;
    double sustainSum = 0.0;
    int rmsLength = 2048;
    double rmsLengthReal = 2048.0;   // rmsLength as a double, for the per-sample mean
    int rmsIndex = 0;
    int sustainLength = 125;
    int sustainIndex = 0;
    int rmsWraps = 0;
    bool armed = true;
    bool sustainActive = false;
    int holdCounter = 0;
    int holdSamples = 2400;
    float compareLevel = 1.0f;
    float compareReference = 1.0f;
    float threshRatio = 1.1338f;

    static constexpr float boostTransient = 1.778279f;   // +5 dB
    static constexpr float boostSustained = 2.818383f;   // +9 dB
    static constexpr float rearmRatio = 1.00115f;        // about +0.01 dB
    static constexpr int resumEveryWraps = 64;

    // Sizes and clears the windows for a sample rate; message or host thread.
    // Sizes and clears the windows for a sample rate; message or host thread.
    void prepare (double newSampleRate);
    // Takes the block's parameters and refreshes the derived values.
    void updateBlock (const DetectorParams& p) noexcept;
    // Runs one sidechain sample; returns whether a trigger fires. `active` receives the
    // sustained detector's state (always false in Transient mode).
    bool process (float scMono, bool& active) noexcept;
    // Runs `n` samples in a row with the state held in locals; fire[k] and active[k] receive
    // what process() would have returned for sample k.
    void processRun (const float* scMono, int n, bool* fire, bool* active) noexcept;

    static float nonFiniteToZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
    // Window entries stay finite so the running sums can always be subtracted again.
    static float capFinite (float v) noexcept { return v <= FLT_MAX ? v : FLT_MAX; }
};

// The per-sample algorithm, written once over any record with the detector's field names:
// the Detector itself, or a local copy the compiler can keep in registers over a run.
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

template <typename S>
inline void resumRms (S& s) noexcept
{
    s.rmsWraps = 0;
    double sum = 0.0;
    for (int k = 0; k < s.rmsLength; ++k)
        sum += (double) s.rmsWindow[(size_t) k];
    s.rmsSum = sum;
}

template <typename S>
inline bool sustainedStep (S& s, float x, bool& active) noexcept
{
    const float v = Detector::capFinite (std::fabs (x * Detector::boostSustained));
    s.sustainSum += (double) (v - s.sustainWindow[(size_t) s.sustainIndex]);
    s.sustainWindow[(size_t) s.sustainIndex] = v;
    if (++s.sustainIndex >= s.sustainLength)
        s.sustainIndex = 0;

    const float mean = (float) (s.sustainSum / s.sustainLength);
    active = mean > s.sustainThreshold;
    const bool fire = active && ! s.sustainActive;
    s.sustainActive = active;
    return fire;
}

template <typename S>
inline bool transientStep (S& s, float x) noexcept
{
    const double y = (double) (x * Detector::boostTransient);
    const double filtered = s.hpf.process (y);
    if (! std::isfinite (filtered))
        s.hpf.reset();   // an overflow must not leave the filter state poisoned
    const float h = (float) filtered;

    // The followers stay finite without a check of their own: their inputs are checked and
    // the release only moves between two finite values.
    const float a = std::isfinite (h) ? std::fabs (h) : 0.0f;
    s.envFiltered = a > s.envFiltered ? a : a + (s.envFiltered - a) * s.releaseCoef;

    const float m = x * s.envFiltered;
    const float bRaw = std::fabs (m * Detector::boostTransient);
    const float b = std::isfinite (bRaw) ? bRaw : 0.0f;
    s.envShaped = b > s.envShaped ? b : b + (s.envShaped - b) * s.releaseCoef;

    const float p = m * s.envShaped;
    const float q = Detector::capFinite (p * p);
    s.rmsSum += (double) (q - s.rmsWindow[(size_t) s.rmsIndex]);
    s.rmsWindow[(size_t) s.rmsIndex] = q;
    if (++s.rmsIndex >= s.rmsLength)
    {
        s.rmsIndex = 0;
        if (++s.rmsWraps >= Detector::resumEveryWraps)
            resumRms (s);
    }

    const float rms = (float) squareRoot (std::max (s.rmsSum / s.rmsLengthReal, 0.0));
    s.slowRef = rms <= s.slowRef ? rms : s.slowRef + (rms - s.slowRef) * s.slowCoef;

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
    if (s.armed && s.compareLevel > s.compareReference * s.threshRatio && s.holdCounter == 0)
    {
        fire = true;
        s.armed = false;
        s.holdCounter = s.holdSamples;
    }
    if (! s.armed && s.compareLevel < s.compareReference * Detector::rearmRatio)
        s.armed = true;
    s.sustainActive = false;
    return fire;
}

template <typename S>
inline bool step (S& s, int detMode, float scMono, bool& active) noexcept
{
    const float x = s.scGainLin * scMono;
    if (s.holdCounter > 0)
        --s.holdCounter;

    if (detMode == 1)
        return sustainedStep (s, x, active);

    active = false;
    return transientStep (s, x);
}
} // namespace detector

inline bool Detector::process (float scMono, bool& active) noexcept
{
    return detector::step (*this, params.detMode, scMono, active);
}
} // namespace vs
