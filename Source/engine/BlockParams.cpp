#include "BlockParams.h"
#include "Parameters.h"
#include <algorithm>
#include <cmath>

namespace vs
{
namespace
{
float read (const std::atomic<float>* p, float fallback) noexcept
{
    if (p == nullptr)
        return fallback;
    const float v = p->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

bool isOn (const std::atomic<float>* p, bool fallback) noexcept
{
    return read (p, fallback ? 1.0f : 0.0f) > 0.5f;
}

// Choice values are indices; anything beyond int range is clamped before truncation.
int choice (const std::atomic<float>* p, int fallback) noexcept
{
    const float v = read (p, (float) fallback);
    return (int) std::clamp (v, -1000.0f, 1000.0f);
}
} // namespace

int msToDelaySamples (float ms, double sampleRate) noexcept
{
    const long limit = std::lround (0.01 * sampleRate);
    const long n = std::lround ((double) ms * 0.001 * sampleRate);
    return (int) std::clamp (n, 0L, limit);
}

double curveLengthFor (int lenMode, float lenMs, int lenSync, double bpm) noexcept
{
    switch (lenMode)
    {
        case 0: return 50.0;
        case 1: return 200.0;
        case 2: return 600.0;
        case 3: return (double) lenMs;
        default: return Choices::divisionBeats (lenSync) * 60000.0 / std::max (bpm, 1.0);
    }
}

BlockParams takeSnapshot (const RawParams& raw, double sampleRate, double bpm) noexcept
{
    BlockParams p;
    p.bypass = isOn (raw.bypass, false);
    p.source = choice (raw.source, 0);
    p.detector.detMode = choice (raw.detMode, 0);
    p.detector.scGain = read (raw.scGain, 0.0f);
    p.detector.sens = read (raw.sens, 100.0f) / 100.0f;
    p.detector.thresh = read (raw.thresh, 1.09f);
    p.detector.detHpf = read (raw.detHpf, 1000.0f);
    p.detector.hold = read (raw.hold, 50.0f);
    p.lengthMs = curveLengthFor (choice (raw.lenMode, 1), read (raw.lenMs, 200.0f),
                                 choice (raw.lenSync, 6), bpm);
    p.rateBeats = Choices::divisionBeats (choice (raw.rate, 6));
    p.multiband = isOn (raw.multiband, false);
    p.xLow = read (raw.xLow, 120.0f);
    p.xHigh = read (raw.xHigh, 3000.0f);
    for (int b = 0; b < 4; ++b)
    {
        p.depth[b] = read (raw.depth[b], 100.0f) / 100.0f;
        p.morph[b] = read (raw.morph[b], 0.0f) / 100.0f;
        p.ringDepth[b] = read (raw.ringDepth[b], 100.0f) / 100.0f;
    }
    p.lookaheadSamples = msToDelaySamples (read (raw.lookahead, 2.8f), sampleRate);
    p.preDuckSamples = msToDelaySamples (read (raw.preDuck, 0.0f), sampleRate);
    p.smooth = read (raw.smooth, 1.25f);
    p.stereo = choice (raw.stereo, 0);
    p.mix = read (raw.mix, 100.0f) / 100.0f;
    p.outGain = read (raw.outGain, 0.0f);
    p.solo = choice (raw.solo, 0);
    p.listen = isOn (raw.listen, false);
    p.duckOn = isOn (raw.duckOn, true);
    p.ringOn = isOn (raw.ringOn, false);
    p.ringCarrier = choice (raw.ringCarrier, 1);
    p.ringEnv = read (raw.ringEnv, 100.0f) / 100.0f;
    p.ringBias = read (raw.ringBias, 0.0f) / 100.0f;
    p.ringTone = read (raw.ringTone, 20000.0f);
    return p;
}
} // namespace vs
