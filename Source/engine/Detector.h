#pragma once
#include <cfloat>
#include <cmath>
#include <vector>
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
    void prepare (double newSampleRate);
    // Takes the block's parameters and refreshes the derived values.
    void updateBlock (const DetectorParams& p) noexcept;
    // Runs one sidechain sample; returns whether a trigger fires. `active` receives the
    // sustained detector's state (always false in Transient mode).
    bool process (float scMono, bool& active) noexcept;

    static float nonFiniteToZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
    // Window entries stay finite so the running sums can always be subtracted again.
    static float capFinite (float v) noexcept { return v <= FLT_MAX ? v : FLT_MAX; }

private:
    bool processSustained (float x, bool& active) noexcept;
    bool processTransient (float x) noexcept;
    void resumRms() noexcept;
};

inline bool Detector::process (float scMono, bool& active) noexcept
{
    const float x = scGainLin * scMono;
    if (holdCounter > 0)
        --holdCounter;

    if (params.detMode == 1)
        return processSustained (x, active);

    active = false;
    return processTransient (x);
}

inline bool Detector::processSustained (float x, bool& active) noexcept
{
    const float v = capFinite (std::fabs (x * boostSustained));
    sustainSum += (double) (v - sustainWindow[(size_t) sustainIndex]);
    sustainWindow[(size_t) sustainIndex] = v;
    if (++sustainIndex >= sustainLength)
        sustainIndex = 0;

    const float mean = (float) (sustainSum / sustainLength);
    active = mean > sustainThreshold;
    const bool fire = active && ! sustainActive;
    sustainActive = active;
    return fire;
}

inline bool Detector::processTransient (float x) noexcept
{
    const double y = (double) (x * boostTransient);
    const double filtered = hpf.process (y);
    if (! std::isfinite (filtered))
        hpf.reset();   // an overflow must not leave the filter state poisoned
    const float h = (float) filtered;

    const float a = std::isfinite (h) ? std::fabs (h) : 0.0f;
    envFiltered = nonFiniteToZero (a > envFiltered ? a : a + (envFiltered - a) * releaseCoef);

    const float m = x * envFiltered;
    const float bRaw = std::fabs (m * boostTransient);
    const float b = std::isfinite (bRaw) ? bRaw : 0.0f;
    envShaped = nonFiniteToZero (b > envShaped ? b : b + (envShaped - b) * releaseCoef);

    const float p = m * envShaped;
    const float q = capFinite (p * p);
    rmsSum += (double) (q - rmsWindow[(size_t) rmsIndex]);
    rmsWindow[(size_t) rmsIndex] = q;
    if (++rmsIndex >= rmsLength)
    {
        rmsIndex = 0;
        if (++rmsWraps >= resumEveryWraps)
            resumRms();
    }

    const float rms = (float) std::sqrt (std::max (rmsSum / rmsLength, 0.0));
    slowRef = rms <= slowRef ? rms : slowRef + (rms - slowRef) * slowCoef;

    if (rms > 1e-9f)
    {
        compareLevel = rms + 1e-9f;
        compareReference = slowRef + 1e-9f;
    }
    else
    {
        compareLevel = 1.0f;
        compareReference = 1.0f;
    }

    bool fire = false;
    if (armed)
    {
        if (compareLevel > compareReference * threshRatio && holdCounter == 0)
        {
            fire = true;
            armed = false;
            holdCounter = holdSamples;
        }
    }
    if (! armed && compareLevel < compareReference * rearmRatio)
        armed = true;
    sustainActive = false;
    return fire;
}
} // namespace vs
