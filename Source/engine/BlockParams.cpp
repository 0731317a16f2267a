#include "BlockParams.h"
#include "MusicTime.h"
#include "Parameters.h"
#include <algorithm>
#include <cmath>

namespace vs
{
namespace
{
// A value the host automated to NaN or infinity (or an unbound parameter) reads as its default.
// Inlined, so each default is a constant.
inline __attribute__ ((always_inline)) float read (const RawParams& raw, param::Index i) noexcept
{
    const float fallback = param::defaultOf (i);
    const auto* p = raw[i];
    if (p == nullptr)
        return fallback;
    const float v = p->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

inline __attribute__ ((always_inline)) bool isOn (const RawParams& raw, param::Index i) noexcept
{
    return read (raw, i) > 0.5f;
}

// Choice values are indices; anything beyond int range is clamped before truncation.
inline __attribute__ ((always_inline)) int choice (const RawParams& raw, param::Index i) noexcept
{
    return (int) std::clamp (read (raw, i), -1000.0f, 1000.0f);
}

inline __attribute__ ((always_inline)) float fraction (const RawParams& raw, param::Index i) noexcept
{
    return read (raw, i) / 100.0f;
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
        default: return divisionBeats (lenSync) * 60000.0 / std::max (bpm, 1.0);
    }
}

BlockParams takeSnapshot (const RawParams& raw, double sampleRate, double bpm) noexcept
{
    using namespace param;
    BlockParams p;
    p.bypass = isOn (raw, bypass);
    p.source = choice (raw, source);
    p.detector.detMode = choice (raw, detMode);
    p.detector.scGain = read (raw, scGain);
    p.detector.sens = fraction (raw, sens);
    p.detector.thresh = read (raw, thresh);
    p.detector.detHpf = read (raw, detHpf);
    p.detector.hold = read (raw, hold);
    p.lengthMs = curveLengthFor (choice (raw, lenMode), read (raw, lenMs), choice (raw, lenSync), bpm);
    p.rateBeats = divisionBeats (choice (raw, rate));
    p.multiband = isOn (raw, multiband);
    p.xLow = read (raw, xLow);
    p.xHigh = read (raw, xHigh);
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b)
    {
        p.depth[b] = fraction (raw, depthOfBand[b]);
        p.morph[b] = fraction (raw, morphOfBand[b]);
        p.ringDepth[b] = fraction (raw, ringDepthOfBand[b]);
    }
    p.lookaheadSamples = msToDelaySamples (read (raw, lookahead), sampleRate);
    p.preDuckSamples = msToDelaySamples (read (raw, preDuck), sampleRate);
    p.smooth = read (raw, smooth);
    p.stereo = choice (raw, stereo);
    p.mix = fraction (raw, mix);
    p.outGain = read (raw, outGain);
    p.solo = choice (raw, solo);
    p.listen = isOn (raw, listen);
    p.duckOn = isOn (raw, duckOn);
    p.ringOn = isOn (raw, ringOn);
    p.ringCarrier = choice (raw, ringCarrier);
    p.ringEnv = fraction (raw, ringEnv);
    p.ringBias = fraction (raw, ringBias);
    p.ringTone = read (raw, ringTone);
    return p;
}
} // namespace vs
