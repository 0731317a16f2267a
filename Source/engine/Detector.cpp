/*
 * Prepares and drives the sidechain detector, whose per-sample work is done by detector::step.
 * prepare sizes the windows and clears the state for a sample rate; updateBlock relies on that
 * rate to turn a block's parameters into coefficients, and processRun steps through the samples
 * with them. State carries over from run to run, while the settings stay fixed within one.
 */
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
    // The lengths below are samples at 48 kHz, scaled to keep their duration: 2048 becomes 4096 at
    // 96 kHz. Their floors keep the windows from being empty at very low rates.
    const double r = newSampleRate / 48000.0;
    auto& s = state;
    auto& c = settings;
    s.hpf.reset();
    // Makes the next updateBlock recompute the high-pass even if its frequency is unchanged, as
    // the coefficients also depend on the rate.
    lastHpfHz = -1.0f;
    s.envFiltered = s.envShaped = s.slowRef = 0.0f;
    c.slowCoef = (float) (1.0 / std::max (1000.0 * r, 1.0));
    c.rmsLength = (int) std::max (16L, std::lround (2048.0 * r));
    c.rmsLengthReal = (double) c.rmsLength;
    c.sustainLength = (int) std::max (8L, std::lround (125.0 * r));
    rmsWindow.assign ((size_t) c.rmsLength, 0.0f);
    sustainWindow.assign ((size_t) c.sustainLength, 0.0f);
    rmsTailSums.assign ((size_t) c.rmsLength + 1, 0.0);
    sustainTailSums.assign ((size_t) c.sustainLength + 1, 0.0);
    s.rmsSum = s.sustainSum = s.rmsLapSum = s.sustainLapSum = 0.0;
    s.rmsIndex = s.sustainIndex = 0;
    s.armed = true;
    s.sustainActive = false;
    s.holdCounter = 0;
    s.compareLevel = s.compareReference = 1.0f;
}

void Detector::updateBlock (const DetectorParams& p) noexcept
{
    params = p;
    auto& s = state;
    auto& c = settings;
    if (params.detHpf != lastHpfHz)
    {
        auto& hpf = s.hpf;
        const double f = std::min (std::max ((double) params.detHpf, 5.0), 0.49 * sampleRate);
        // Butterworth high-pass by the pre-warped bilinear transform. The 0.49 cap keeps tan short
        // of its pole at half the rate, and b0 + b1 + b2 = 0 blocks DC.
        const double k = std::tan (pi * f / sampleRate);
        const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
        hpf.b0 = n;
        hpf.b1 = -2.0 * n;
        hpf.b2 = n;
        hpf.a1 = 2.0 * (k * k - 1.0) * n;
        hpf.a2 = (1.0 - std::sqrt (2.0) * k + k * k) * n;
        lastHpfHz = params.detHpf;
    }
    c.scGainLin = std::pow (10.0f, params.scGain / 20.0f);
    // The time constant runs from 20000 samples at 48 kHz (about 417 ms) at sens 0 down to 200
    // (about 4.2 ms) at sens 1, the same duration at other rates.
    c.releaseCoef = (float) std::exp (-1.0 / ((200.0f + 19800.0f * (1.0f - params.sens)) * sampleRate / 48000.0));
    c.sustainThreshold = 0.3f - 0.22f * params.sens;
    c.holdSamples = (int) std::lround ((double) params.hold * 0.001 * sampleRate);
    c.threshRatio = std::pow (10.0f, params.thresh / 20.0f);
}

void Detector::processRun (const float* scMono, int n, bool* fire, bool* active) noexcept
{
    // Works on local copies so that writes through fire and active cannot alias the members; the
    // state must be stored back at the end, or the next run would start from the old one.
    State s = state;
    const Settings c = settings;
    const Windows w { rmsWindow.data(), rmsTailSums.data(), sustainWindow.data(), sustainTailSums.data() };
    // The mode is fixed for the block: one loop per mode.
    if (params.detMode == 1)
        for (int k = 0; k < n; ++k)
        {
            bool a = false;
            fire[k] = detector::step (s, c, w, 1, scMono[k], a);
            active[k] = a;
        }
    else
    {
        // Transient mode never holds.
        std::fill (active, active + n, false);
        for (int k = 0; k < n; ++k)
        {
            bool a = false;
            fire[k] = detector::step (s, c, w, 0, scMono[k], a);
        }
    }
    state = s;
}
} // namespace vs
