#include "Detector.h"
#include <algorithm>

namespace vs
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

void Detector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const double r = newSampleRate / 48000.0;
    hpf.reset();
    lastHpfHz = -1.0f;
    envFiltered = envShaped = slowRef = 0.0f;
    slowCoef = (float) (1.0 / std::max (1000.0 * r, 1.0));
    rmsLength = (int) std::max (16L, std::lround (2048.0 * r));
    rmsLengthReal = (double) rmsLength;
    sustainLength = (int) std::max (8L, std::lround (125.0 * r));
    rmsWindow.assign ((size_t) rmsLength, 0.0f);
    sustainWindow.assign ((size_t) sustainLength, 0.0f);
    rmsSum = sustainSum = 0.0;
    rmsIndex = sustainIndex = rmsWraps = 0;
    armed = true;
    sustainActive = false;
    holdCounter = 0;
    compareLevel = compareReference = 1.0f;
}

void Detector::updateBlock (const DetectorParams& p) noexcept
{
    params = p;
    if (params.detHpf != lastHpfHz)
    {
        const double f = std::min (std::max ((double) params.detHpf, 5.0), 0.49 * sampleRate);
        const double k = std::tan (pi * f / sampleRate);
        const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
        hpf.b0 = n;
        hpf.b1 = -2.0 * n;
        hpf.b2 = n;
        hpf.a1 = 2.0 * (k * k - 1.0) * n;
        hpf.a2 = (1.0 - std::sqrt (2.0) * k + k * k) * n;
        lastHpfHz = params.detHpf;
    }
    scGainLin = std::pow (10.0f, params.scGain / 20.0f);
    releaseCoef = (float) std::exp (-1.0 / ((200.0f + 19800.0f * (1.0f - params.sens)) * sampleRate / 48000.0));
    sustainThreshold = 0.3f - 0.22f * params.sens;
    holdSamples = (int) std::lround ((double) params.hold * 0.001 * sampleRate);
    threshRatio = std::pow (10.0f, params.thresh / 20.0f);
}

namespace
{
// The per-sample state as locals: the windows are reached through plain pointers, so stores
// into them cannot force the other fields back to memory.
struct RunState
{
    Biquad hpf;
    float scGainLin, releaseCoef, sustainThreshold, envFiltered, envShaped, slowRef, slowCoef;
    float* rmsWindow;
    float* sustainWindow;
    double rmsSum, sustainSum;
    double rmsLengthReal;
    int rmsLength, rmsIndex, sustainLength, sustainIndex, rmsWraps;
    bool armed, sustainActive;
    int holdCounter, holdSamples;
    float compareLevel, compareReference, threshRatio;
};
} // namespace

void Detector::processRun (const float* scMono, int n, bool* fire, bool* active) noexcept
{
    RunState s { hpf, scGainLin, releaseCoef, sustainThreshold, envFiltered, envShaped, slowRef, slowCoef,
                 rmsWindow.data(), sustainWindow.data(), rmsSum, sustainSum, rmsLengthReal, rmsLength, rmsIndex,
                 sustainLength, sustainIndex, rmsWraps, armed, sustainActive, holdCounter, holdSamples,
                 compareLevel, compareReference, threshRatio };
    // The mode is fixed for the block: one loop per mode.
    if (params.detMode == 1)
        for (int k = 0; k < n; ++k)
        {
            bool a = false;
            fire[k] = detector::step (s, 1, scMono[k], a);
            active[k] = a;
        }
    else
    {
        // Transient mode never holds.
        std::fill (active, active + n, false);
        for (int k = 0; k < n; ++k)
        {
            bool a = false;
            fire[k] = detector::step (s, 0, scMono[k], a);
        }
    }
    hpf = s.hpf;
    envFiltered = s.envFiltered;
    envShaped = s.envShaped;
    slowRef = s.slowRef;
    rmsSum = s.rmsSum;
    sustainSum = s.sustainSum;
    rmsIndex = s.rmsIndex;
    sustainIndex = s.sustainIndex;
    rmsWraps = s.rmsWraps;
    armed = s.armed;
    sustainActive = s.sustainActive;
    holdCounter = s.holdCounter;
    compareLevel = s.compareLevel;
    compareReference = s.compareReference;
}
} // namespace vs
